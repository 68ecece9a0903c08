/*
 * Shows the questions on names, definitions, inference and adding, and moves the answers between
 * the controls and a TkrDBOption record. The index of a radio button in its group is the enum
 * value stored, so button order and enum order have to agree. GetValues fills the controls and
 * SetValues reads them back; in between, toggled handlers keep the dependent controls in step,
 * since the source of a name limits which definition sources make sense. Two free functions serve
 * the start of a run: one refuses a model of another database type, the other loads the default
 * name table.
 */
#include "reversegui/freverseoption.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QSet>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/krstdctl.h"
#include "controls/mainhost.h"
#include "common/kroption.h"
#include "dictrules/dictfiles.h"
#include "dictionary/fnametbl.h"
#include "diagram/model.h"
#include "model/modelinstance.h"
#include "model/nametable.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

// The comment type that goes with each definition kind.
const TkrCommentType kCommentOfDef[4] = {ctDefinition, ctLogicalName, ctBothStr, ctNone};

// Index of the checked button, or -1 when none is. N comes from the array type, so callers must
// pass the member arrays themselves, not pointers to them.
template <size_t N> int Checked(TkrRadioButton *const (&buttons)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (buttons[i]->isChecked())
            return int(i);
    return -1;
}

// The box gets its layout here because Add puts widgets into group->layout(). Radio buttons
// exclude one another among siblings, so a separate box per question also keeps the questions
// independent.
QGroupBox *Group(QWidget *parent, const char *name, const QString &caption)
{
    auto *g = new QGroupBox(caption, parent);
    g->setObjectName(QString::fromLatin1(name));
    new QVBoxLayout(g);
    return g;
}

template <class W> W *Add(QGroupBox *group, const QString &name, const QString &text)
{
    auto *w = new W(text, group);
    w->setObjectName(name);
    group->layout()->addWidget(w);
    return w;
}

} // namespace

TfraReverseOption::TfraReverseOption(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"fraReverseOption"_s);
    auto *grid = new QGridLayout(this);
    btnNameTable = new QPushButton(u"論理名変換テーブル編集"_s, this);
    btnNameTable->setObjectName(u"btnNameTable"_s);
    auto *top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(btnNameTable);
    grid->addLayout(top, 0, 0, 1, 2);

    // Builds a group of three name sources. The texts stand in TkrNameType order because SetValues
    // casts the index; the index also ends the object name, as in rdoEntityName2 for the comment
    // source.
    auto names = [this](const char *group, const QString &caption, const QString &prefix, const QString &what,
                        const QString &source, TkrRadioButton **out) {
        QGroupBox *g = Group(this, group, caption);
        const QString texts[3] = {what + u"名をそのまま使用"_s, what + u"名を論理名変換テーブルで変換"_s,
                                  source + u"を使用"_s};
        for (int i = 0; i < 3; ++i)
            out[i] = Add<TkrRadioButton>(g, prefix + QString::number(i), texts[i]);
        out[0]->setChecked(true);
        return g;
    };
    grid->addWidget(names("grpEntityName", u" エンティティ名の取得方法 "_s, u"rdoEntityName"_s, u"テーブル"_s,
                          u"テーブルコメント"_s, rdoEntityName),
                    1, 0);
    grid->addWidget(names("grpAttrName", u" 属性名の取得方法 "_s, u"rdoAttrName"_s, u"カラム"_s,
                          u"カラムコメント"_s, rdoAttrName),
                    1, 1);

    // Builds a group of four definition sources in the order of TkrDefType and kCommentOfDef. The
    // label and edit are handed back through references, which are set in the loop at index 2 and
    // used after it.
    auto defines = [this](const char *group, const QString &caption, const QString &prefix,
                          const QString &comment, const QString &suffix, TkrRadioButton **out, QLabel *&label,
                          TkrStrEdit *&edit) {
        QGroupBox *g = Group(this, group, caption);
        const QString texts[4] = {comment + u"を使用"_s, comment + u"の２行目以降を使用"_s,
                                  u"区切り文字以降の"_s + comment + u"を使用"_s, u"セットしない"_s};
        for (int i = 0; i < 4; ++i) {
            out[i] = Add<TkrRadioButton>(g, prefix + QString::number(i), texts[i]);
            // The separator row is appended right after button 2, so it appears between that
            // button and button 3. The cast is needed because addLayout belongs to the box layout,
            // not to QLayout.
            if (i == 2) {
                auto *row = new QHBoxLayout;
                label = new QLabel(u"区切り文字"_s, g);
                label->setObjectName(u"lbl"_s + suffix);
                edit = new TkrStrEdit(g);
                edit->setObjectName(u"txt"_s + suffix);
                row->addSpacing(20);
                row->addWidget(label);
                row->addWidget(edit);
                static_cast<QVBoxLayout *>(g->layout())->addLayout(row);
            }
        }
        // No handler is connected yet, so the enabled states that go with name source 0 are set by
        // hand: sources 1 and 2 and the separator are off until names come from the comment.
        out[3]->setChecked(true);
        out[1]->setEnabled(false);
        out[2]->setEnabled(false);
        label->setEnabled(false);
        edit->setEnabled(false);
        return g;
    };
    grid->addWidget(defines("grpEntityDefine", u" エンティティ定義の取得方法 "_s, u"rdoEntityDefine"_s,
                            u"テーブルコメント"_s, u"EntityDefine"_s, rdoEntityDefine, lblEntityDefine,
                            txtEntityDefine),
                    2, 0);
    grid->addWidget(defines("grpAttrDefine", u" 属性定義の取得方法 "_s, u"rdoAttrDefine"_s,
                            u"カラムコメント"_s, u"AttrDefine"_s, rdoAttrDefine, lblAttrDefine,
                            txtAttrDefine),
                    2, 1);

    QGroupBox *infer = Group(this, "grpInfer", u" オブジェクトの推定　"_s);
    chkInferDomain = Add<TkrCheckBox>(infer, u"chkInferDomain"_s, u"ドメインを推定する"_s);
    chkInferPK = Add<TkrCheckBox>(infer, u"chkInferPK"_s, u"主キーを推定する"_s);
    chkInferFKIndex = Add<TkrCheckBox>(infer, u"chkInferFKIndex"_s,
                                       u"インデックス情報を元にリレーションシップを推定する"_s);
    chkInferFKName =
        Add<TkrCheckBox>(infer, u"chkInferFKName"_s, u"カラム名を元にリレーションシップを推定する"_s);
    grid->addWidget(infer, 3, 0);
    QGroupBox *add = Group(this, "grpAdd", QString());
    chkAddReverse = Add<TkrCheckBox>(add, u"chkAddReverse"_s, u"このモデルに追加でリバースする"_s);
    chkAddRevReplace =
        Add<TkrCheckBox>(add, u"chkAddRevReplace"_s, u"既存オブジェクトは上書きする（再作成）"_s);
    // Replacing has a meaning only when adding, so the box waits for chkAddReverse.
    chkAddRevReplace->setEnabled(false);
    grid->addWidget(add, 3, 1, Qt::AlignTop);

    // A change of choice emits toggled twice, once for the button losing the check and once for
    // the one gaining it; only the latter calls NameClick.
    for (TkrRadioButton *b : rdoEntityName)
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                NameClick(rdoEntityName, rdoEntityDefine);
        });
    for (TkrRadioButton *b : rdoAttrName)
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                NameClick(rdoAttrName, rdoAttrDefine);
        });
    // Both toggles may pass here, as DefineClick only derives the enabled state from button 2 and
    // can run repeatedly.
    for (TkrRadioButton *b : rdoEntityDefine)
        connect(b, &QRadioButton::toggled, this,
                [this] { DefineClick(rdoEntityDefine, lblEntityDefine, txtEntityDefine); });
    for (TkrRadioButton *b : rdoAttrDefine)
        connect(b, &QRadioButton::toggled, this,
                [this] { DefineClick(rdoAttrDefine, lblAttrDefine, txtAttrDefine); });
    connect(chkAddReverse, &QCheckBox::toggled, this, &TfraReverseOption::chkAddReverseClick);
    connect(btnNameTable, &QPushButton::clicked, this, &TfraReverseOption::btnNameTableClick);
}

// Fits the definition sources to the name source. When the name takes the comment, the whole
// comment is no longer offered as definition, but its later lines or the part after a separator
// are. Otherwise only the whole comment or nothing can be picked.
void TfraReverseOption::NameClick(TkrRadioButton *const *names, TkrRadioButton *const *defs)
{
    const bool fromComment = names[2]->isChecked();
    if (fromComment) {
        // Only a choice that is about to be disabled moves: 0 becomes 1, while 3 (set nothing)
        // stays.
        if (defs[0]->isChecked())
            defs[1]->setChecked(true);
    } else {
        // Here the choice goes to 0 whatever it was, even from 3. That is why GetValues must set
        // the definition after the name.
        defs[0]->setChecked(true);
    }
    defs[0]->setEnabled(!fromComment);
    defs[1]->setEnabled(fromComment);
    defs[2]->setEnabled(fromComment);
}

void TfraReverseOption::DefineClick(TkrRadioButton *const *defs, QLabel *label, TkrStrEdit *edit)
{
    label->setEnabled(defs[2]->isChecked());
    edit->setEnabled(defs[2]->isChecked());
}

void TfraReverseOption::chkAddReverseClick()
{
    chkAddRevReplace->setEnabled(chkAddReverse->isChecked());
    // Unticking add also drops the replace choice, so it does not come back when add is ticked
    // again.
    if (!chkAddReverse->isChecked())
        chkAddRevReplace->setChecked(false);
}

void TfraReverseOption::SetValues(TkrDBOption &o) const
{
    if (int i = Checked(rdoEntityName); i >= 0)
        o.EntityNameType = TkrNameType(i);
    // One choice sets two fields: definition index 1, for example, stores TkrDefType(1) and the
    // comment type ctLogicalName.
    if (int i = Checked(rdoEntityDefine); i >= 0) {
        o.EntityDefType = TkrDefType(i);
        o.TabCommentType = kCommentOfDef[i];
    }
    if (int i = Checked(rdoAttrName); i >= 0)
        o.AttrNameType = TkrNameType(i);
    if (int i = Checked(rdoAttrDefine); i >= 0) {
        o.AttrDefType = TkrDefType(i);
        o.ColCommentType = kCommentOfDef[i];
    }
    // The separators are stored even when button 2 is not chosen, so the text survives a change of
    // source.
    o.TabCommentStr = txtEntityDefine->text();
    o.ColCommentStr = txtAttrDefine->text();
    o.InferDomain = chkInferDomain->isChecked();
    o.InferPK = chkInferPK->isChecked();
    o.InferFKIndex = chkInferFKIndex->isChecked();
    o.InferFKName = chkInferFKName->isChecked();
    o.AddReverse = chkAddReverse->isChecked();
    o.AddRevReplace = chkAddRevReplace->isChecked();
}

void TfraReverseOption::GetValues(const TkrDBOption &o, bool withAdd)
{
    // Names first: their handlers move the definition, which is set after.
    if (int(o.EntityNameType) < 3)
        rdoEntityName[o.EntityNameType]->setChecked(true);
    if (int(o.AttrNameType) < 3)
        rdoAttrName[o.AttrNameType]->setChecked(true);
    // Checking works on a disabled button too, so a stored definition is shown even where the name
    // source does not offer it. An index outside the group leaves the choice as it is.
    if (int(o.EntityDefType) < 4)
        rdoEntityDefine[o.EntityDefType]->setChecked(true);
    if (int(o.AttrDefType) < 4)
        rdoAttrDefine[o.AttrDefType]->setChecked(true);
    txtEntityDefine->setText(o.TabCommentStr);
    txtAttrDefine->setText(o.ColCommentStr);
    chkInferDomain->setChecked(o.InferDomain);
    chkInferPK->setChecked(o.InferPK);
    chkInferFKIndex->setChecked(o.InferFKIndex);
    chkInferFKName->setChecked(o.InferFKName);
    if (withAdd) {
        // Add goes before replace: its handler clears the replace box when add is unticked, which
        // would wipe a value set earlier.
        chkAddReverse->setChecked(o.AddReverse);
        chkAddRevReplace->setChecked(o.AddRevReplace);
    }
}

void TfraReverseOption::btnNameTableClick()
{
    if (!FNameTable)
        return;
    // Stays null when no model window is open, and the table is then edited on its own. With
    // windows open but none active, nothing is edited.
    TkrModelHost *window = nullptr;
    TkrMainHost *main = TkrMainHost::Main();
    if (main && main->HasModelWindows()) {
        window = main->ActiveModelHost();
        if (!window)
            return;
        FNameTable->AddNameTable(window->Model()->Instance()->NameTable());
    }
    TfrmNameTable::ShowWindow(FNameTable, window, this);
}

bool RefuseOtherType(const TkrModelInstance &model, TkrDatabaseType type)
{
    // A model without tables and views can take another type, because there is nothing in it to
    // convert.
    if (model.DBOption.DBType == type || (model.Entities().Count() == 0 && model.Views().Count() == 0))
        return false;
    // Indexed by the TkrDatabaseType value, so the order must follow the enum; a value beyond
    // kDatabaseTypeCount yields an empty name.
    static const char16_t *names[] = {u"ORACLE", u"SQL Server",         u"PostgreSQL", u"MySQL/Aurora",
                                      u"DB2",    u"Azure SQL Database", u"HiRDB",      u"Symfoware"};
    auto name = [](TkrDatabaseType t) {
        return int(t) < kDatabaseTypeCount ? QString::fromUtf16(names[int(t)]) : QString();
    };
    MsgBox(
        u"接続先のデータベースの種類（%1）がモデルのデータベースの種類（%2）と異なるため、このモデルには追加できません。"_s
            .arg(name(type), name(model.DBOption.DBType)),
        MB_OK | MB_ICONEXCLAMATION);
    return true;
}

void LoadDefaultNameTable(TkrNameTable &table)
{
    if (gOption.DefNameTable.isEmpty())
        return;
    // A failed import raises no message and does not stop the caller, which goes on with the table
    // as it stands.
    try {
        ImportNameTable(gOption.DefNameTable, table);
    } catch (const std::exception &) {
        // What was read before the failure stays.
    }
}
