// One dialog holding every control of the control library, with Japanese
// captions, grabbed under the offscreen platform: the captions must come out
// in a font that has Japanese glyphs, not as empty boxes or blank space.

#include "controls/krcomctrls.h"
#include "controls/krgrid.h"
#include "controls/krmemo.h"
#include "controls/krstdcombo.h"
#include "controls/krstdctl.h"
#include "controls/krstsbar.h"

#include "support/cjkcheck.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QRawFont>
#include <QSet>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

using krtest::drawnInJapaneseFont;
using krtest::fontsUsedFor;
using krtest::Ink;
using krtest::inkIn;

struct ControlsDialog
{
    QDialog dialog;
    QLabel *entityLabel = nullptr; // children of the dialog
    QLabel *keyLabel = nullptr;
    TkrMemo *memo = nullptr;
    QList<QLabel *> labels;

    ControlsDialog()
    {
        dialog.setWindowTitle(QStringLiteral("エンティティの編集"));
        auto *root = new QVBoxLayout(&dialog);

        auto *toolBar = new TkrToolBar(&dialog);
        toolBar->addAction(QStringLiteral("新規作成"));
        toolBar->addAction(QStringLiteral("上書き保存"));
        root->addWidget(toolBar);

        auto *fields = new QGridLayout;
        root->addLayout(fields);
        auto addLabel = [&](const QString &text, int row, int col) {
            auto *label = new QLabel(text, &dialog);
            fields->addWidget(label, row, col);
            labels.append(label);
            return label;
        };
        entityLabel = addLabel(QStringLiteral("エンティティ名"), 0, 0);
        auto *name = new TkrStrEdit(&dialog);
        name->setText(QStringLiteral("顧客マスタ"));
        fields->addWidget(name, 0, 1);

        addLabel(QStringLiteral("物理名"), 1, 0);
        auto *physical = new TkrStrEdit(&dialog);
        physical->SetRequired(true); // empty and required: pink
        fields->addWidget(physical, 1, 1);

        addLabel(QStringLiteral("桁数"), 2, 0);
        auto *digits = new TkrNumEdit(&dialog);
        digits->setText(QStringLiteral("10"));
        fields->addWidget(digits, 2, 1);

        addLabel(QStringLiteral("データ型"), 3, 0);
        auto *type = new TkrComboBox(&dialog);
        type->addItems({QStringLiteral("文字列型"), QStringLiteral("数値型"), QStringLiteral("日付型")});
        fields->addWidget(type, 3, 1);

        addLabel(QStringLiteral("定義域"), 4, 0);
        auto *domain = new TkrComboBoxTC(&dialog);
        domain->addItems({QStringLiteral("コード"), QStringLiteral("名称")});
        fields->addWidget(domain, 4, 1);

        auto *flags = new QHBoxLayout;
        flags->addWidget(new TkrCheckBox(QStringLiteral("主キー"), &dialog));
        auto *logical = new TkrRadioButton(QStringLiteral("論理モデル"), &dialog);
        logical->setChecked(true);
        flags->addWidget(logical);
        flags->addWidget(new TkrRadioButton(QStringLiteral("物理モデル"), &dialog));
        root->addLayout(flags);
        keyLabel = addLabel(QStringLiteral("主キー"), 5, 0);

        auto *lists = new QHBoxLayout;
        root->addLayout(lists);
        auto *listBox = new TkrListBox(&dialog);
        listBox->addItems({QStringLiteral("社員"), QStringLiteral("部署"), QStringLiteral("受注明細")});
        lists->addWidget(listBox);

        auto *listView = new TkrListView(&dialog);
        listView->setHeaderLabels({QStringLiteral("属性名"), QStringLiteral("データ型")});
        new QTreeWidgetItem(listView, {QStringLiteral("顧客コード"), QStringLiteral("CHAR(8)")});
        new QTreeWidgetItem(listView, {QStringLiteral("顧客名"), QStringLiteral("VARCHAR(40)")});
        lists->addWidget(listView);

        auto *tree = new TkrTreeView(&dialog);
        TkrTreeNode *model = tree->AddChild(nullptr, QStringLiteral("論理モデル"));
        tree->AddChild(model, QStringLiteral("顧客"));
        tree->AddChild(model, QStringLiteral("受注"));
        tree->expandAll();
        lists->addWidget(tree);

        auto *grid = new TkrStringGrid(&dialog);
        grid->SetColCount(3);
        grid->SetRowCount(3);
        grid->SetFixedRows(1);
        grid->SetHeader({QStringLiteral("論理名"), QStringLiteral("物理名"), QStringLiteral("型")});
        grid->SetCells(0, 1, QStringLiteral("顧客コード"));
        grid->SetCells(1, 1, QStringLiteral("CUST_CD"));
        grid->SetCells(2, 1, QStringLiteral("CHAR"));
        grid->SetCells(0, 2, QStringLiteral("顧客名"));
        grid->SetCells(1, 2, QStringLiteral("CUST_NM"));
        grid->SetCells(2, 2, QStringLiteral("VARCHAR"));
        root->addWidget(grid);

        memo = new TkrMemo(&dialog);
        memo->setText(QStringLiteral("SELECT 顧客コード, 顧客名\nFROM 顧客 -- 主キーで検索\n"));
        memo->setMinimumHeight(60);
        root->addWidget(memo);

        auto *status = new TkrStatusBar(&dialog);
        status->AddPanel(120);
        status->AddPanel();
        status->SetPanelText(0, QStringLiteral("準備完了"));
        status->SetPanelText(1, QStringLiteral("エンティティ数: 2"));
        root->addWidget(status);

        dialog.resize(720, 640);
    }
};

} // namespace

TEST(ControlsScreenshot, JapaneseCaptionsRenderInACjkFont)
{
    ASSERT_FALSE(QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
        << "no font with Japanese glyphs is installed";

    ControlsDialog form;
    form.dialog.show();
    const QPixmap shot = form.dialog.grab();
    ASSERT_FALSE(shot.isNull());
    const QImage image = shot.toImage().convertToFormat(QImage::Format_RGB32);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("controls.png"));
    ASSERT_TRUE(image.save(path, "PNG"));
    EXPECT_FALSE(QImage(path).isNull());
    // A copy for a person to look at.
    image.save(QDir::temp().filePath(QStringLiteral("krerano-controls.png")), "PNG");

    for (const QLabel *label : std::as_const(form.labels)) {
        EXPECT_TRUE(drawnInJapaneseFont(label->text(), label->font())) << label->text().toStdString();

        // The caption is drawn: ink spread over most of its width, not one blot.
        const QRect area(label->mapTo(&form.dialog, QPoint(0, 0)), label->size());
        const Ink ink = inkIn(image, area);
        const int textWidth = label->fontMetrics().horizontalAdvance(label->text());
        EXPECT_GT(ink.pixels, 20) << label->text().toStdString();
        EXPECT_GT(ink.columns, textWidth / 2) << label->text().toStdString();
    }

    // The SQL memo draws its text too.
    const QRect memoArea(form.memo->viewport()->mapTo(&form.dialog, QPoint(0, 0)),
                         form.memo->viewport()->size());
    EXPECT_GT(inkIn(image, memoArea).columns, 100);

    // Different captions give different pictures (no boxes that all look alike).
    auto crop = [&](const QLabel *label) {
        const QRect area(label->mapTo(&form.dialog, QPoint(0, 0)),
                         QSize(label->fontMetrics().horizontalAdvance(label->text()), label->height()));
        return image.copy(area);
    };
    const QImage entity = crop(form.entityLabel);
    const QImage key = crop(form.keyLabel);
    EXPECT_NE(entity.copy(0, 0, key.width(), key.height()), key);
}

// Qt's own texts are Japanese: the standard buttons of a message box, drawn
// in a font with Japanese glyphs, and the edit controls' context menus.
TEST(ControlsScreenshot, StandardButtonsAndMenusAreJapanese)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Krerano"), QStringLiteral("変更を保存しますか？"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box.show();
    const QImage image = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    // Left in the build tree for a person to look at.
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/krerano-msgbox.png");
    ASSERT_TRUE(image.save(path, "PNG"));

    const struct
    {
        QMessageBox::StandardButton button;
        const char16_t *text;
    } buttons[] = {{QMessageBox::Yes, u"はい(&Y)"},
                   {QMessageBox::No, u"いいえ(&N)"},
                   {QMessageBox::Cancel, u"キャンセル"}};
    for (const auto &b : buttons) {
        const QAbstractButton *button = box.button(b.button);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromUtf16(b.text));
        const QString shown = QString(button->text()).remove(u'&');
        EXPECT_TRUE(drawnInJapaneseFont(shown, button->font())) << shown.toStdString();
        // The caption is drawn across its width in the middle of the button.
        const QRect area(button->mapTo(&box, QPoint(0, 0)), button->size());
        const int textWidth = button->fontMetrics().horizontalAdvance(shown);
        const int textHeight = button->fontMetrics().height();
        const QRect textArea(area.center().x() - textWidth / 2, area.center().y() - textHeight / 2, textWidth,
                             textHeight);
        EXPECT_GT(inkIn(image, textArea).columns, textWidth / 2) << shown.toStdString();
    }

    // The context menus of a plain edit and of the SQL memo.
    TkrStrEdit edit;
    TkrMemo memo;
    const std::unique_ptr<QMenu> menus[] = {std::unique_ptr<QMenu>(edit.createStandardContextMenu()),
                                            std::unique_ptr<QMenu>(memo.createStandardContextMenu())};
    for (const auto &menu : menus) {
        QStringList texts;
        for (const QAction *action : menu->actions())
            if (!action->isSeparator())
                texts.append(action->text().section(u'\t', 0, 0));
        const QString all = texts.join(u' ');
        for (const char16_t *want :
             {u"元に戻す(&U)", u"切り取り(&T)", u"貼り付け(&P)", u"削除", u"すべてを選択"})
            EXPECT_TRUE(texts.contains(QString::fromUtf16(want))) << all.toStdString();
    }
}
