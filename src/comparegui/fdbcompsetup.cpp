/*
 * Leads the user from a logon to an open comparison between a model and its database. The static
 * ShowWindow drives everything: it takes the logon, writes the connection into the model's
 * DBOption, runs the form modally, stores the answers and hands direction, users, sub-model and
 * mapping to TfrmDBCompare. DBOption is the shared state, because ShowOptions fills the controls
 * from it and StoreOptions writes them back under matching rules for each database type. FModel
 * therefore has to be set before the form runs, and the storing has to come before the comparison
 * opens.
 */
#include "comparegui/fdbcompsetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/kroption.h"
#include "comparegui/diffwindow.h"
#include "comparegui/fdbcompare.h"
#include "controls/formgeometry.h"
#include "controls/krhhelp.h"
#include "controls/krimagelist.h"
#include "controls/mainhost.h"
#include "controls/modelhost.h"
#include "db/dbmodule.h"
#include "db/doracle.h"
#include "db/dpgs.h"
#include "dbgui/flogon.h"
#include "editorrules/modelprops.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "model/dbmapping.h"
#include "model/modelinstance.h"
#include "platform/msgbox.h"
#include "winparts/dboptionframe.h"

using namespace Qt::StringLiterals;

namespace {

const QString kDbCompSetupLayoutKey = u"GUI\\DBCOMPSETUP"_s;

} // namespace

// Builds the controls without a model: FModel is still null here, and the model, mapping and user
// lists stay empty until ShowWindow fills them.
TfrmDBCompSetup::TfrmDBCompSetup(QWidget *parent)
    : TfrmCompSetup(parent, "frmDBCompSetup", u"データベース同期"_s, 532, 400)
{
    QWidget *general = General;
    QVBoxLayout *gl = GeneralLayout;
    const QList<QRadioButton *> defaults =
        AddRadioGroup("grpCompDefault", u" デフォルトの同期方法 "_s,
                      {{"rdoDefaultModel", u"モデルを変更 ( データベース優先 )"_s},
                       {"rdoDefaultDB", u"データベースを変更 ( モデル優先 )"_s},
                       {"rdoDefaultNone", u"無視 ( 何もしない )"_s}});
    // The buttons are picked by position, so these indexes have to follow the order of the list
    // given to AddRadioGroup.
    rdoDefaultModel = defaults[0];
    rdoDefaultDB = defaults[1];
    rdoDefaultNone = defaults[2];

    auto *grpUser = new QGroupBox(u" 比較対象 "_s, general);
    grpUser->setObjectName(u"grpCompUser"_s);
    auto *ul = new QGridLayout(grpUser);
    rdoModelOnly = new QRadioButton(u"モデルに存在するオブジェクトのみ比較する"_s, grpUser);
    rdoModelOnly->setObjectName(u"rdoModelOnly"_s);
    // Checked before the toggled signal is connected further down. UpdateTarget touches labels and
    // lists that do not exist yet at this point, so connecting earlier would have it use unset
    // pointers.
    rdoModelOnly->setChecked(true);
    lblModel = new QLabel(u"比較対象モデル"_s, grpUser);
    cmbModel = new QComboBox(grpUser);
    cmbModel->setObjectName(u"cmbModel"_s);
    rdoCompUser = new QRadioButton(u"指定したユーザーの全オブジェクトと比較する"_s, grpUser);
    rdoCompUser->setObjectName(u"rdoCompUser"_s);
    lblUser = new QLabel(u"比較対象ユーザー"_s, grpUser);
    chkUser = new QListWidget(grpUser);
    chkUser->setObjectName(u"chkUser"_s);
    lblDBMapping = new QLabel(u"DBマッピング"_s, grpUser);
    cmbDBMapping = new QComboBox(grpUser);
    cmbDBMapping->setObjectName(u"cmbDBMapping"_s);
    ul->addWidget(rdoModelOnly, 0, 0, 1, 2);
    ul->addWidget(lblModel, 1, 0);
    ul->addWidget(cmbModel, 1, 1);
    ul->addWidget(rdoCompUser, 2, 0, 1, 2);
    ul->addWidget(lblUser, 3, 0, Qt::AlignTop);
    ul->addWidget(chkUser, 3, 1);
    ul->addWidget(lblDBMapping, 4, 0);
    ul->addWidget(cmbDBMapping, 4, 1);
    gl->addWidget(grpUser, 1);
    // One connection is enough: the two radio buttons share a parent and exclude each other, so
    // choosing either one toggles rdoModelOnly.
    connect(rdoModelOnly, &QRadioButton::toggled, this, [this] { UpdateTarget(); });

    fraDBOption = new TfraDBOption;
    fraDBOption->setObjectName(u"fraDBOption"_s);
    fraDBOption->chkEntityNameTable->setText(u"エンティティ名取得に論理名変換テーブルを使う"_s);
    fraDBOption->chkAttrNameTable->setText(u"属性名の取得に論理名変換テーブルを使う"_s);
    fraDBOption->btnNameTable->setText(u"論理名変換テーブル編集"_s);
    // What writes the script is fixed by the comparison.
    for (QCheckBox *c : {fraDBOption->chkDQuote, fraDBOption->chkDropSQL, fraDBOption->chkSchema,
                         fraDBOption->chkPrePostSQL, fraDBOption->chkCreateTBS})
        c->hide();
    pagCompare->addTab(fraDBOption, u"データベースオプション"_s);

    AddButtons(13100, [this] {
        // Users chosen but none ticked would compare the model with nothing:
        // every table would look missing from the database.
        if (rdoCompUser->isChecked()) {
            bool any = false;
            for (int i = 0; i < chkUser->count() && !any; ++i)
                any = chkUser->item(i)->checkState() == Qt::Checked;
            if (!any) {
                MsgBox(u"比較対象ユーザーを選択して下さい。"_s, MB_OK | MB_ICONEXCLAMATION);
                chkUser->setFocus();
                return false;
            }
        }
        return true;
    });
    // The initial check was made before the connection, so the enabled states are brought into
    // line by hand once.
    UpdateTarget();
}

// Enables the sub-model choice or the user list, whichever belongs to the checked radio button.
// The DB mapping is left alone because it is passed on with either choice.
void TfrmDBCompSetup::UpdateTarget()
{
    const bool model = rdoModelOnly->isChecked();
    lblModel->setEnabled(model);
    cmbModel->setEnabled(model);
    lblUser->setEnabled(!model);
    chkUser->setEnabled(!model);
}

void TfrmDBCompSetup::ShowWindow(TkrModelHost *owner)
{
    if (!owner)
        return;
    // The logon and the form are modal and let other events run meanwhile, so the reference is
    // tested again after each of them before the model is touched.
    TkrModelHostRef ref(owner);
    TkrModelInstance *model = owner->Model()->Instance();
    TkrDBOption &o = model->DBOption;
    // The logon works on copies, so cancelling it, or choosing a database of another kind, leaves
    // the model's connection settings as they were.
    TkrDatabaseType type = o.DBType;
    QString user = o.UserName, server = o.ServerName, database = o.Database;
    int port = o.Port;
    if (!TfrmLogon::ShowWindow(type, user, server, database, port) || !ref)
        return;
    // Another type would turn the model into one of that type without its
    // data types converted.
    const auto family = [](TkrDatabaseType t) { return t == dtSQLAzure ? dtSQLServer : t; };
    // Azure counts as SQL Server on both sides. A dtSQLServer model logged on to dtSQLAzure
    // passes, while a dtOracle model logged on to dtPostgreSQL is refused.
    if (family(type) != family(o.DBType)) {
        MsgBox(u"モデルのデータベースの種類と異なるデータベースとは比較できません。"_s, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The type is not written back, so a SQL Server model compared with an Azure database keeps
    // its own DBType. These four values are stored before the form opens and stay even if the form
    // is cancelled.
    o.UserName = user;
    o.ServerName = server;
    o.Database = database;
    o.Port = port;
    // The server's version decides what the comparison reads and writes.
    if (TkrDbModule *module = CatalogueModuleFor(family(type))) {
        if (type == dtOracle) {
            o.DBVersion = module->GetDBVersion(0);
            o.DBVersionEx = dmOracle().GetDBVersionEx(0);
        } else if (type == dtPostgreSQL) {
            o.DBVersion = module->GetDBVersion(0);
            o.PostgresPlus = dmPostgreSQL().bPostgresPlus();
        }
    }
    DbProgramState().flgTrgReverse = true;

    TfrmDBCompSetup form(CompareParent(owner->HostWidget()));
    // Has to be set before Run, since the callback below calls ShowOptions, which reads the
    // options through FModel.
    form.FModel = model;
    form.fraDBOption->NameTable = &model->NameTable();
    // The mapping matters only for a SQL Server model with DBMulti on. Otherwise its label and box
    // are hidden and the mapping ID passed on is 0.
    const bool mapping = o.DBMulti && o.DBType == dtSQLServer;
    const int result = form.Run(kDbCompSetupLayoutKey, [&] {
        // The first entry is blank and carries no data, so leaving it selected gives a mapping ID
        // of 0 when currentData is converted below.
        form.cmbDBMapping->addItem(QString());
        for (TkrDBMapping *m : model->DBMappings())
            form.cmbDBMapping->addItem(m->Name(), QVariant::fromValue(m->ID()));
        form.lblDBMapping->setVisible(mapping);
        form.cmbDBMapping->setVisible(mapping);
        const TkrModel *doc = owner->Model();
        // The views are added in document order without gaps, because the position in the box is
        // later passed on as the sub-model index.
        for (qsizetype i = 0; i < doc->ModelViewCount(); ++i)
            form.cmbModel->addItem(doc->ModelView(i)->Caption());
        // Preselects the page the user is working on, by caption and ignoring case. If none
        // matches, the box stays on its first entry.
        if (const TkrModelView *active = owner->ActivePage())
            for (int i = 0; i < form.cmbModel->count(); ++i)
                if (form.cmbModel->itemText(i).compare(active->Caption(), Qt::CaseInsensitive) == 0) {
                    form.cmbModel->setCurrentIndex(i);
                    break;
                }
        form.ShowOptions(user);
    });
    // The model pointer is good only while its host lives, so this test has to come before
    // StoreOptions writes through it.
    if (result != QDialog::Accepted || !ref)
        return;
    form.StoreOptions();
    const TCompDefault def = form.rdoDefaultModel->isChecked() ? ddModel
                             : form.rdoDefaultDB->isChecked()  ? ddDatabase
                                                               : ddNone;
    QStringList users;
    if (form.rdoCompUser->isChecked())
        for (int i = 0; i < form.chkUser->count(); ++i)
            if (form.chkUser->item(i)->checkState() == Qt::Checked)
                users << form.chkUser->item(i)->text();
    // The index counts only when the model's own objects are compared; with users chosen it is -1
    // and the list of users decides.
    const int modelIndex = form.rdoModelOnly->isChecked() ? form.cmbModel->currentIndex() : -1;
    const qint64 mappingID = mapping ? form.cmbDBMapping->currentData().toLongLong() : 0;
    TfrmDBCompare::ShowWindow(ref.get(), def, users, modelIndex, mappingID);
}

// Fills the option page and the user list from the model. The argument is the name used at the
// logon; it decides which entry is ticked, and for PostgreSQL it also goes into the schema query.
void TfrmDBCompSetup::ShowOptions(const QString &user)
{
    const TkrDBOption &o = FModel->DBOption;
    TfraDBOption *f = fraDBOption;
    f->cmbEntityDefine->setCurrentIndex(TableCommentIndex(o.TabCommentType));
    f->txtEntityDefine->setText(o.TabCommentStr);
    f->cmbAttrDefine->setCurrentIndex(int(o.ColCommentType));
    f->txtAttrDefine->setText(o.ColCommentStr);
    f->chkEntityNameTable->setChecked(o.EntityNameType == ntNameTable);
    f->chkAttrNameTable->setChecked(o.AttrNameType == ntNameTable);
    f->chkInferDomain->setChecked(o.InferDomain);
    f->chkInferPK->setChecked(o.InferPK);
    f->chkInferFKIndex->setChecked(o.InferFKIndex);
    f->chkInferFKName->setChecked(o.InferFKName);
    f->chkPK->setChecked(o.ShowPK);
    f->chkFK->setChecked(o.ShowFK);
    f->chkAK->setChecked(o.ShowAK);
    f->chkExtent->setChecked(o.ShowExtent);
    f->chkExtentPct->setChecked(o.ShowExtentPct);
    f->chkExtentTrn->setChecked(o.ShowExtentTrn);
    f->chkExtentTBS->setChecked(o.ShowExtentTBS);
    f->chkExtentStorage->setChecked(o.ShowExtentStorage);
    f->chkExtentCacheLog->setChecked(o.ShowExtentCacheLog);
    // The group box has no member of its own here, so it is reached as the parent of one of its
    // check boxes.
    QWidget *grpExtent = f->chkExtentPct->parentWidget();
    switch (o.DBType) {
    case dtOracle:
        f->chkExtent->setText(u"エクステント情報の出力"_s);
        break;
    case dtSQLServer:
    case dtSQLAzure:
        f->chkExtent->setText(u"領域情報の出力"_s);
        grpExtent->hide();
        break;
    case dtDB2:
    case dtHiRDB:
        f->chkExtent->setText(u"表領域の出力"_s);
        grpExtent->hide();
        break;
    case dtSymfoware:
        f->chkExtent->setText(u"表領域の出力"_s);
        f->chkExtent->setEnabled(false);
        // Unchecked as well as disabled, so StoreOptions writes ShowFK as false for this type
        // whatever the model held before.
        f->chkFK->setChecked(false);
        f->chkFK->setEnabled(false);
        grpExtent->hide();
        break;
    default:
        f->chkExtent->hide();
        grpExtent->hide();
        break;
    }
    f->UpdateEnabled();

    // Azure uses the SQL Server module. Where a type has no module, the list simply stays empty.
    TkrDbModule *module = CatalogueModuleFor(o.DBType == dtSQLAzure ? dtSQLServer : o.DBType);
    QStringList users;
    if (module) {
        // PostgreSQL lists schemas where the other types list users, though both end up in the
        // same check list.
        if (o.DBType == dtPostgreSQL)
            dmPostgreSQL().GetSchema(users, user);
        else
            module->GetUsers(users);
    }
    // For these three types nothing is ticked beforehand, so a user who switches to the list has
    // to tick an entry before OK is accepted.
    const bool tickLogon = o.DBType != dtSQLServer && o.DBType != dtSQLAzure && o.DBType != dtPostgreSQL;
    // For MySQL the entry to tick is the database logged on to, not the user name.
    const QString &match = o.DBType == dtMySQL ? o.Database : user;
    bool ticked = false;
    for (const QString &u : users) {
        auto *item = new QListWidgetItem(u, chkUser);
        // At most one entry is ticked. Logged on as "scott", a list holding "SCOTT" and then
        // "Scott" gets only "SCOTT" ticked, because ticked is true by the time the second is
        // reached.
        const bool tick = tickLogon && !ticked && u.compare(match, Qt::CaseInsensitive) == 0;
        ticked = ticked || tick;
        item->setCheckState(tick ? Qt::Checked : Qt::Unchecked);
    }
}

// Writes the page back into the model's options. Controls that ShowOptions hid for the database
// type are either skipped or still hold the value loaded from the model.
void TfrmDBCompSetup::StoreOptions()
{
    TkrDBOption &o = FModel->DBOption;
    const TfraDBOption *f = fraDBOption;
    o.TabCommentType = TableCommentKind(f->cmbEntityDefine->currentIndex(), o.TabCommentType);
    o.TabCommentStr = f->txtEntityDefine->text();
    // Where the read takes names and definitions from follows the comment
    // kind; no comment (the table's "セットしない", the column's) leaves nothing
    // to take them from.
    auto sources = [](TkrCommentType kind, bool none, bool nameTable, TkrNameType &name, TkrDefType &def) {
        // NameSources runs first and the none case then overrides both of its results, so the
        // order matters.
        NameSources(kind, nameTable, name, def);
        if (none) {
            name = ntNone;
            def = dtNone;
        }
    };
    // Works on the comment kind stored just above, so it has to follow that assignment. The table
    // recognises "none" by its list index, the column by ctNone.
    sources(o.TabCommentType, TableCommentIndex(o.TabCommentType) == kTableCommentNoneIndex,
            f->chkEntityNameTable->isChecked(), o.EntityNameType, o.EntityDefType);
    // The column list's index is itself the TkrCommentType value, so its entries have to keep the
    // enum's order. With no selection the index is -1 and the old kind stays.
    if (f->cmbAttrDefine->currentIndex() >= 0)
        o.ColCommentType = TkrCommentType(f->cmbAttrDefine->currentIndex());
    o.ColCommentStr = f->txtAttrDefine->text();
    sources(o.ColCommentType, o.ColCommentType == ctNone, f->chkAttrNameTable->isChecked(), o.AttrNameType,
            o.AttrDefType);
    o.InferDomain = f->chkInferDomain->isChecked();
    o.InferPK = f->chkInferPK->isChecked();
    o.InferFKIndex = f->chkInferFKIndex->isChecked();
    o.InferFKName = f->chkInferFKName->isChecked();
    o.ShowPK = f->chkPK->isChecked();
    o.ShowFK = f->chkFK->isChecked();
    o.ShowAK = f->chkAK->isChecked();
    o.ShowExtentStorage = f->chkExtentStorage->isChecked();
    // Only Oracle shows the detailed extent boxes, so only there are they read back. Types in the
    // default branch never show chkExtent, and their stored value is left untouched.
    switch (o.DBType) {
    case dtOracle:
        o.ShowExtent = f->chkExtent->isChecked();
        o.ShowExtentPct = f->chkExtentPct->isChecked();
        o.ShowExtentTrn = f->chkExtentTrn->isChecked();
        o.ShowExtentTBS = f->chkExtentTBS->isChecked();
        o.ShowExtentCacheLog = f->chkExtentCacheLog->isChecked();
        break;
    case dtSQLServer:
    case dtSQLAzure:
    case dtDB2:
    case dtHiRDB:
    case dtSymfoware:
        o.ShowExtent = f->chkExtent->isChecked();
        break;
    default:
        break;
    }
}
