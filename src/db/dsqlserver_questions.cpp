/*
 * Assembles the catalogue query texts from a version and an Azure flag, without touching a
 * connection, so the same flag gives the same set of texts. A caller takes the returned struct,
 * prepares a text and binds its marks: one schema name for the per-schema questions, none for
 * users, file groups and data files, three for the default constraint. The relation question comes
 * in two halves, with the schema marks to be put between them. Result rows are plain value lists
 * read by position, so the order of the selected columns is a contract with the code that reads
 * them, and both variants of a text have to keep it.
 */
#include "db/dsqlserver.h"

using namespace Qt::StringLiterals;

// The catalogue questions of SQL Server from version 9 on and of Azure SQL
// Database. Each reads a whole schema, bound by its name. The Azure texts
// read no comments (extended properties), file groups or syscomments: the
// texts come from sys.sql_modules there.

TdmSQLServer::Questions TdmSQLServer::BuildQuestions(int Version, bool Azure)
{
    Q_UNUSED(Version); // one set from 9 on; older servers are refused
    Questions q;
    // No filter here, so built-in schemas such as sys and INFORMATION_SCHEMA are listed too.
    q.users = u"select  name      from sys.schemas  order by name"_s;
    // Azure rows have two columns, the others three, so column 2 exists only where comments are
    // read. The type column is char(2): one-letter types arrive padded, "U " rather than "U",
    // which matters when comparing outside SQL.
    q.objects = (Azure ? u"select o.name, o.type from sys.objects o "_s
                       : u"select o.name, o.type, cast(p.value as nvarchar(max)) as obj_comment from sys.objects o "
                         u"left outer join sys.extended_properties p on p.class = 1 and p.major_id = o.object_id "
                         u"and p.minor_id = 0 and p.name = 'MS_Description' "_s) +
                u"where schema_name(o.schema_id) = ? "
                u"and o.type in ('U', 'V', 'P', 'FN', 'IF', 'TF') and o.is_ms_shipped = 0 order by o.name"_s;
    // The join relies on the alias t of the text around it. minor_id = 0 picks the comment of the
    // table itself; without it, a table with three commented columns would come back several
    // times.
    const QString tableComment =
        u"left outer join sys.extended_properties p on p.class = 1 "
        u"and p.major_id = t.object_id and p.minor_id = 0 and p.name = 'MS_Description' "_s;
    // Azure selects an empty comment to keep two columns in both variants. Rows come unordered, so
    // readers have to find a table by name.
    q.tables = Azure ? u"select t.name, '' as comment from sys.tables t where schema_name(t.schema_id) = ?"_s
                     : u"select t.name, cast(p.value as nvarchar(max)) as comment from sys.tables t "_s +
                           tableComment + u"where schema_name(t.schema_id) = ?"_s;
    // INFORMATION_SCHEMA.COLUMNS covers views as well as tables, so view columns arrive here too.
    // quotename keeps a name with a dot in one piece: a.b becomes [a.b], where object_id would
    // otherwise read schema a, table b. Both lengths are needed, as nvarchar(50) gives 100 octets
    // but 50 characters. Seed and increment are sql_variant in the catalogue, hence the casts to
    // text; they are null for a column without identity.
    q.columns =
        u"select cols.TABLE_NAME, cols.COLUMN_NAME, cols.DATA_TYPE, cols.CHARACTER_OCTET_LENGTH, "
        u"cols.NUMERIC_PRECISION, cols.NUMERIC_SCALE, cols.CHARACTER_MAXIMUM_LENGTH, "
        u"case cols.IS_NULLABLE when 'YES' then 'Y' else 'N' end as IS_NULLABLE, cols.COLUMN_DEFAULT, "
        u"cols.COLLATION_NAME, "_s +
        (Azure ? u"cols.COLUMN_NAME as comment, "_s : u"cast(prop.value as nvarchar(max)) as comment, "_s) +
        u"COLUMNPROPERTY(col.object_id, col.name, 'IsIdentity') as isIdentity, cols.DATETIME_PRECISION, "
        u"cast(idc.seed_value as nvarchar(40)) as seed, cast(idc.increment_value as nvarchar(40)) as inc "
        u"from INFORMATION_SCHEMA.COLUMNS cols inner join sys.columns col on col.object_id = "
        u"object_id(quotename(cols.TABLE_SCHEMA) + '.' + quotename(cols.TABLE_NAME)) and col.name = cols.COLUMN_NAME "_s +
        (Azure ? QString()
               : u"left outer join sys.extended_properties prop on prop.class = 1 and prop.major_id = "
                 u"col.object_id "
                 u"and prop.minor_id = col.column_id and prop.name = 'MS_Description' "_s) +
        u"left outer join sys.identity_columns idc on idc.object_id = col.object_id and idc.column_id = "
        u"col.column_id "
        u"where cols.TABLE_SCHEMA = ? order by cols.TABLE_NAME, cols.ORDINAL_POSITION"_s;
    // The heap or clustered row (index id 0 or 1) carries the table's storage.
    q.indexes =
        u"select t.name, i.index_id, i.name, i.is_unique, i.fill_factor, i.allow_page_locks, "
        u"i.ignore_dup_key, i.type, i.is_primary_key, i.is_unique_constraint, "_s +
        (Azure ? u"'' as space_type, '' as space_name, '' as partition_column "_s
               : u"ds.type, ds.name, (select top 1 c.name from sys.index_columns pc inner join sys.columns c "
                 u"on c.object_id = pc.object_id and c.column_id = pc.column_id where pc.object_id = "
                 u"i.object_id "
                 u"and pc.index_id = i.index_id and pc.partition_ordinal > 0) as partition_column "_s) +
        u"from sys.indexes i inner join sys.tables t on t.object_id = i.object_id "_s +
        (Azure ? QString() : u"left outer join sys.data_spaces ds on ds.data_space_id = i.data_space_id "_s) +
        u"where schema_name(t.schema_id) = ? and i.is_hypothetical = 0 order by t.name, i.index_id"_s;
    // index_id is unique only within a table, so a row is matched to its index by table name and
    // id together. A column present only for partitioning has key_ordinal 0 and is not included,
    // so the filter drops it. For key (B, A) with C included the order is B, A, C: keys sort by
    // key_ordinal, while included columns all have 0 there and fall back to index_column_id.
    q.indexColumns =
        u"select t.name, ic.index_id, c.name, ic.is_descending_key, ic.is_included_column from "
        u"sys.index_columns ic "
        u"inner join sys.tables t on t.object_id = ic.object_id inner join sys.columns c on c.object_id = "
        u"ic.object_id "
        u"and c.column_id = ic.column_id where schema_name(t.schema_id) = ? and (ic.key_ordinal > 0 or "
        u"ic.is_included_column = 1) order by t.name, ic.index_id, ic.is_included_column, ic.key_ordinal, "
        u"ic.index_column_id"_s;
    // The column a check was declared on, so that the rule goes to that column only.
    q.checks = u"select t.name, cc.name, cc.definition, c.name from sys.check_constraints cc "
               u"inner join sys.tables t on t.object_id = cc.parent_object_id left outer join sys.columns c "
               u"on c.object_id = cc.parent_object_id and c.column_id = cc.parent_column_id "
               u"where schema_name(t.schema_id) = ? order by t.name, cc.name"_s;
    // syscomments holds a text in pieces of at most 4000 characters, so a view of 9000 gives three
    // rows, each repeating name and comment; they must be joined in the order received. The
    // sys.sql_modules variant gives one row per view. With the outer join, a view whose text can't
    // be had still yields a row, with a null text.
    q.views = Azure
                  ? u"select v.name, '' as comment, m.definition from sys.views v left outer join "
                    u"sys.sql_modules m "
                    u"on m.object_id = v.object_id where schema_name(v.schema_id) = ? order by v.name"_s
                  : u"select o.name, cast(p.value as nvarchar(max)) as comment, com.text from sys.objects o "
                    u"left outer join sys.extended_properties p on p.class = 1 and p.major_id = o.object_id "
                    u"and p.minor_id = 0 and p.name = 'MS_Description' left outer join syscomments com "
                    u"on com.id = o.object_id where o.type = 'V' and schema_name(o.schema_id) = ? "
                    u"order by o.name, com.number, com.colid"_s;
    // Long texts again span several rows outside Azure. Sorting by number before colid keeps the
    // members of a numbered procedure group apart, since each restarts its colid.
    q.sources =
        Azure ? u"select o.name, o.type, m.definition from sys.objects o left outer join sys.sql_modules m "
                u"on m.object_id = o.object_id where o.type in ('P', 'FN', 'IF', 'TF') "
                u"and schema_name(o.schema_id) = ? order by o.name"_s
              : u"select o.name, o.type, com.text from sys.objects o left outer join syscomments com "
                u"on com.id = o.object_id where o.type in ('P', 'FN', 'IF', 'TF') "
                u"and schema_name(o.schema_id) = ? order by o.name, com.number, com.colid"_s;
    // Column 0 is the table, not the trigger, so rows of several triggers share one key and the
    // name in column 2 tells them apart. Sorting by it before colid keeps the pieces of each text
    // together. The inner join to sys.tables leaves out database-level triggers and those on
    // views.
    q.triggers = Azure ? u"select t.name, schema_name(t.schema_id) as trg_schema, tr.name, m.definition "
                         u"from sys.triggers tr inner join sys.tables t on t.object_id = tr.parent_id "
                         u"left outer join sys.sql_modules m on m.object_id = tr.object_id "
                         u"where schema_name(t.schema_id) = ? order by t.name, tr.name"_s
                       : u"select t.name, schema_name(t.schema_id) as trg_schema, tr.name, com.text "
                         u"from sys.triggers tr inner join sys.tables t on t.object_id = tr.parent_id "
                         u"left outer join syscomments com on com.id = tr.object_id "
                         u"where schema_name(t.schema_id) = ? order by t.name, tr.name, com.colid"_s;
    // Referencing and referenced columns by name, pair by pair in key order.
    q.relations =
        u"select schema_name(ch.schema_id), ch.name, fk.name, schema_name(pa.schema_id), pa.name, "
        u"rc.UPDATE_RULE, "
        u"rc.DELETE_RULE, cc.name, pc.name from sys.foreign_keys fk inner join sys.tables ch "
        u"on ch.object_id = fk.parent_object_id inner join sys.tables pa on pa.object_id = "
        u"fk.referenced_object_id "
        u"left outer join INFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS rc on rc.CONSTRAINT_SCHEMA = "
        u"schema_name(fk.schema_id) and rc.CONSTRAINT_NAME = fk.name inner join sys.foreign_key_columns fkc "
        u"on fkc.constraint_object_id = fk.object_id inner join sys.columns cc on cc.object_id = "
        u"fkc.parent_object_id and cc.column_id = fkc.parent_column_id inner join sys.columns pc "
        u"on pc.object_id = fkc.referenced_object_id and pc.column_id = fkc.referenced_column_id "
        u"where schema_name(ch.schema_id) in ("_s;
    // For two schemas the whole text ends "in (?, ?) order by ...". At least one mark is required,
    // as "in ()" is a syntax error. A two-column foreign key gives two adjacent rows under one
    // name, paired by constraint_column_id.
    q.relationsOrder = u") order by schema_name(ch.schema_id), ch.name, fk.name, fkc.constraint_column_id"_s;
    // Marks are bound in the order schema, table, column. An unknown table makes object_id null,
    // which matches no row; a column has at most one default, so at most one row returns.
    q.consDefault =
        u"select con.name from sys.default_constraints con inner join sys.columns col "
        u"on col.object_id = con.parent_object_id and col.column_id = con.parent_column_id "
        u"where con.parent_object_id = object_id(quotename(?) + '.' + quotename(?)) and col.name = ?"_s;
    if (!Azure) {
        // File groups belong to the database, not to a schema, so nothing is bound and one read
        // serves all schemas.
        q.fileGroups = u"select gp.groupname, filegroupproperty(gp.groupname, 'IsDefault') def, "
                       u"filegroupproperty(gp.groupname, 'IsReadOnly') readonly from sysfilegroups gp"_s;
        // groupid > 0 leaves out the log files, which belong to no file group. size counts 8 KB
        // pages, so 1280 is 10 MB. The last column tells how to read growth: with 1 it is pages,
        // so 128 means 1 MB; with 2 it is a percentage, so 10 means ten percent.
        q.dataFiles = u"select filegroup_name(groupid), name, filename, size, maxsize, growth, "
                      u"case when status & 0x100000 = 0 then 1 else 2 end persentgrowth from sysfiles "
                      u"where groupid > 0 order by fileid"_s;
    }
    return q;
}
