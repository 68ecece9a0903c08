/*
 * Builds a panel of database options: how table and column comments are set, what a reverse run
 * infers, and what forward output contains. Three handlers enable the controls that depend on a
 * choice, going by the position in a combo or the state of a check box. The constructor runs them
 * once through UpdateEnabled, and code that sets the combos itself has to call it again.
 */
#include "common/kroption.h"
#include "dictionary/fnametbl.h"
#include "winparts/dboptionframe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The parent owns the box, but the caller still has to put it into a layout. The name is read as
// Latin-1, so it should stay plain ASCII.
QCheckBox *OptionCheck(const char *name, const QString &caption, QWidget *parent)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

namespace {
const auto CheckDbOption = OptionCheck;
} // namespace

TfraDBOption::TfraDBOption(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"fraDBOption"_s);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);

    // Builds one group with a combo, a label and a separator field. The three pointers are taken
    // by reference, so the call fills the members themselves; the caller places the returned box
    // in the grid.
    auto comment = [this](const QString &caption, const char *name, const QStringList &kinds,
                          QComboBox *&combo, const char *lblName, QLabel *&label, const char *txtName,
                          QLineEdit *&edit) {
        auto *box = new QGroupBox(caption, this);
        auto *l = new QGridLayout(box);
        combo = new QComboBox(box);
        combo->setObjectName(QString::fromLatin1(name));
        combo->addItems(kinds);
        label = new QLabel(u"区切り文字"_s, box);
        label->setObjectName(QString::fromLatin1(lblName));
        edit = new QLineEdit(box);
        edit->setObjectName(QString::fromLatin1(txtName));
        l->addWidget(combo, 0, 0, 1, 2);
        l->addWidget(label, 1, 0);
        l->addWidget(edit, 1, 1);
        return box;
    };
    const QString def = u"定義情報をセット"_s, name = u"論理名をセット"_s,
                  cr = u"論理名 + 定義情報 ( 改行コード区切り )"_s,
                  sep = u"論理名 + 定義情報 ( 区切り文字指定 )"_s, none = u"セットしない"_s;
    // cmbEntityDefineSelect goes by position, so TableCommentChoices must keep the entry that
    // allows the name table at 0 and the one with a separator at 3.
    grid->addWidget(comment(u" テーブルコメントの設定方法 "_s, "cmbEntityDefine", TableCommentChoices(),
                            cmbEntityDefine, "lblEntityDefine", lblEntityDefine, "txtEntityDefine",
                            txtEntityDefine),
                    0, 0);
    // Positions count here: def is 0 and allows the name table, sep is 3 and the code definition
    // with a separator is 5, and these two open the separator field. A new entry in the middle
    // means changing cmbAttrDefineSelect as well.
    grid->addWidget(comment(u" カラムコメントの設定方法 "_s, "cmbAttrDefine",
                            {def, name, cr, sep, u"論理名 + コード定義情報 ( 改行コード区切り )"_s,
                             u"論理名 + コード定義情報 ( 区切り文字指定 )"_s, none},
                            cmbAttrDefine, "lblAttrDefine", lblAttrDefine, "txtAttrDefine", txtAttrDefine),
                    1, 0);

    auto *reverse = new QGroupBox(u" リバースオプション "_s, this);
    auto *rl = new QVBoxLayout(reverse);
    chkEntityNameTable =
        CheckDbOption("chkEntityNameTable", u"エンティティ名取得に名称変換テーブルを使う"_s, reverse);
    chkAttrNameTable = CheckDbOption("chkAttrNameTable", u"属性名の取得に名称変換テーブルを使う"_s, reverse);
    rl->addWidget(chkEntityNameTable);
    rl->addWidget(chkAttrNameTable);
    auto *infer = new QGroupBox(u" オブジェクトの推定　"_s, reverse);
    auto *il = new QVBoxLayout(infer);
    chkInferDomain = CheckDbOption("chkInferDomain", u"ドメインを推定"_s, infer);
    chkInferPK = CheckDbOption("chkInferPK", u"主キーを推定"_s, infer);
    chkInferFKIndex = CheckDbOption("chkInferFKIndex", u"リレーションシップを推定(インデックス)"_s, infer);
    chkInferFKName = CheckDbOption("chkInferFKName", u"リレーションシップを推定(カラム名)"_s, infer);
    for (QCheckBox *c : {chkInferDomain, chkInferPK, chkInferFKIndex, chkInferFKName})
        il->addWidget(c);
    rl->addWidget(infer);
    btnNameTable = new QPushButton(u"名称変換テーブル編集"_s, reverse);
    btnNameTable->setObjectName(u"btnNameTable"_s);
    rl->addWidget(btnNameTable);
    // NameTable is read at the click, so the editor gets the table set at that time, not the one
    // at construction.
    connect(btnNameTable, &QPushButton::clicked, this, [this] { TfrmNameTable::ShowWindow(NameTable, nullptr, this); });
    grid->addWidget(reverse, 2, 0);

    auto *forward = new QGroupBox(u" フォワードオプション "_s, this);
    auto *fl = new QVBoxLayout(forward);
    auto *index = new QGroupBox(u" インデックスの出力 "_s, forward);
    auto *xl = new QHBoxLayout(index);
    chkPK = CheckDbOption("chkPK", u"主キー"_s, index);
    chkFK = CheckDbOption("chkFK", u"外部キー(FK)"_s, index);
    chkAK = CheckDbOption("chkAK", u"索引"_s, index);
    for (QCheckBox *c : {chkPK, chkFK, chkAK})
        xl->addWidget(c);
    fl->addWidget(index);
    chkExtent = CheckDbOption("chkExtent", u"エクステント情報の出力"_s, forward);
    fl->addWidget(chkExtent);
    auto *extent = new QGroupBox(u"　"_s, forward);
    auto *el = new QGridLayout(extent);
    chkExtentPct = CheckDbOption("chkExtentPct", u"PCTFREE/USED"_s, extent);
    chkExtentTrn = CheckDbOption("chkExtentTrn", u"INI/MAXTRANS"_s, extent);
    chkExtentTBS = CheckDbOption("chkExtentTBS", u"TABLESPACE"_s, extent);
    chkExtentStorage = CheckDbOption("chkExtentStorage", u"STORAGE"_s, extent);
    chkExtentCacheLog = CheckDbOption("chkExtentCacheLog", u"CACHE/LOG"_s, extent);
    int n = 0;
    // Two boxes to a row: the fourth, n = 3, goes to row 1, column 1, and the fifth, n = 4, to row
    // 2, column 0.
    for (QCheckBox *c : {chkExtentPct, chkExtentTrn, chkExtentTBS, chkExtentStorage, chkExtentCacheLog}) {
        el->addWidget(c, n / 2, n % 2);
        ++n;
    }
    fl->addWidget(extent);
    chkDQuote = CheckDbOption("chkDQuote", u"名前を引用符で囲む"_s, forward);
    chkDropSQL = CheckDbOption("chkDropSQL", u"DROP文を出力する"_s, forward);
    chkSchema = CheckDbOption("chkSchema", u"オブジェクト名にスキーマ名を付加"_s, forward);
    chkPrePostSQL = CheckDbOption("chkPrePostSQL", u"プリ / ポストSQLを出力する"_s, forward);
    chkCreateTBS = CheckDbOption("chkCreateTBS", u"表領域の CREATE 文を出力する"_s, forward);
    for (QCheckBox *c : {chkDQuote, chkDropSQL, chkSchema, chkPrePostSQL, chkCreateTBS})
        fl->addWidget(c);
    // Spans three rows, to stand beside the three groups of the left column.
    grid->addWidget(forward, 0, 1, 3, 1);

    // activated follows the user's choice alone, so setCurrentIndex leaves the dependent controls
    // as they were until UpdateEnabled runs. toggled on the check box also follows changes made by
    // code.
    connect(cmbEntityDefine, &QComboBox::activated, this, &TfraDBOption::cmbEntityDefineSelect);
    connect(cmbAttrDefine, &QComboBox::activated, this, &TfraDBOption::cmbAttrDefineSelect);
    connect(chkExtent, &QCheckBox::toggled, this, &TfraDBOption::chkExtentClick);
    // The combos start at entry 0 if they have one, and chkExtent starts unticked, so at first the
    // separator fields and the five extent boxes are disabled.
    UpdateEnabled();
}

void TfraDBOption::cmbEntityDefineSelect()
{
    // With no entry chosen the index is -1, which matches neither test and disables all three
    // controls.
    const int kind = cmbEntityDefine->currentIndex();
    chkEntityNameTable->setEnabled(kind == 0);
    lblEntityDefine->setEnabled(kind == 3);
    txtEntityDefine->setEnabled(kind == 3);
}

void TfraDBOption::cmbAttrDefineSelect()
{
    const int kind = cmbAttrDefine->currentIndex();
    chkAttrNameTable->setEnabled(kind == 0);
    // Positions 3 and 5 are the two entries that join the parts with a given separator; for 2 and
    // 4, which use a line break, the field stays disabled.
    lblAttrDefine->setEnabled(kind == 3 || kind == 5);
    txtAttrDefine->setEnabled(kind == 3 || kind == 5);
}

void TfraDBOption::chkExtentClick()
{
    // Only the enabling changes; the boxes keep their ticks, so switching the extent output off
    // and on again brings the earlier choice back.
    for (QCheckBox *c : {chkExtentPct, chkExtentTrn, chkExtentTBS, chkExtentStorage, chkExtentCacheLog})
        c->setEnabled(chkExtent->isChecked());
}

void TfraDBOption::UpdateEnabled()
{
    cmbEntityDefineSelect();
    cmbAttrDefineSelect();
    chkExtentClick();
}
