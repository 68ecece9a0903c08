// The setup of a model-file merge as a user meets it: the two ways of
// merging, the two files, what is refused and what is kept for next time.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

#include "app/apptestutil.h"
#include "common/krreg.h"
#include "comparegui/fzevcompsetup.h"
#include "support/cjkcheck.h"

using namespace Qt::StringLiterals;

namespace {

using krtest::Child;
using krtest::SetText;

class ZevSetup : public krtest::MainWindowFixture
{
protected:
    void SetUp() override
    {
        krtest::clearSettingsStore();
        MainWindowFixture::SetUp();
        a = Copy(u"sales.zev"_s, u"a.zev"_s);
        b = Copy(u"sales.zev"_s, u"b.zev"_s);
        savedDialog = TfrmZEVCompSetup::FileDialog;
    }
    void TearDown() override
    {
        TfrmZEVCompSetup::FileDialog = savedDialog;
        MainWindowFixture::TearDown();
    }
    // The setup run once with the step; what it returned and gave back.
    bool Run(const std::function<void(QWidget *)> &step)
    {
        krtest::ModalSteps steps({step});
        const bool ok = TfrmZEVCompSetup::ShowWindow(type, file1, file2);
        EXPECT_EQ(steps.Taken, 1);
        return ok;
    }
    static QString Label(QWidget *d, const char *name) { return Child<QLabel>(d, name)->text(); }

    QString a, b;
    int type = -7;
    QString file1 = u"untouched"_s, file2 = u"untouched"_s;
    std::function<QString(QWidget *, const QString &)> savedDialog;
};

TEST_F(ZevSetup, RefusesWhatCannotBeMergedInTheOrderOfTheBoxes)
{
    TfrmERD *held = main->NewModel();
    held->Model()->LoadFromFile(Copy(u"sales.zev"_s, u"held.zev"_s));
    const QString heldFile = held->Model()->FileName();
    // Another window is active: the held file is refused all the same.
    main->NewModel();
    ASSERT_NE(main->GetActiveWindow(), held);
    const struct Case
    {
        const char *what;
        int type;
        QString one, two;
        QString message;
        const char *focus;
    } cases[] = {
        {"master empty", 0, u""_s, b, u"マスターファイルを入力して下さい。"_s, "txtSrcFile1"},
        {"first file empty", 1, u"   "_s, b, u"元ZEVファイル 1を入力して下さい。"_s, "txtSrcFile1"},
        {"first missing", 0, dir.path() + u"/none.zev"_s, b, u"指定されたファイルが存在しないか、既に使用中です。"_s,
         "txtSrcFile1"},
        {"work file blank", 0, a, u" "_s, u"作業ファイルを入力して下さい。"_s, "txtSrcFile2"},
        {"second file empty", 1, a, u""_s, u"元ZEVファイル 2を入力して下さい。"_s, "txtSrcFile2"},
        {"second missing", 1, a, dir.path() + u"/none.zev"_s, u"指定されたファイルが存在しないか、既に使用中です。"_s,
         "txtSrcFile2"},
        {"same file", 1, a, a, u"同じファイルが指定されています。"_s, "txtSrcFile2"},
        {"master held by a window", 0, heldFile, b, u"使用中のファイルを選択することはできません。"_s, "txtSrcFile1"},
        {"second held by a window", 1, a, heldFile, u"使用中のファイルを選択することはできません。"_s, "txtSrcFile2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        krtest::MsgBoxScript answers;
        const bool ok = Run([&](QWidget *d) {
            Child<QRadioButton>(d, c.type == 0 ? "rdoMargeType0" : "rdoMargeType1")->click();
            SetText(d, "txtSrcFile1", c.one);
            SetText(d, "txtSrcFile2", c.two);
            Child<QAbstractButton>(d, "btnOk")->click();
            EXPECT_EQ(answers.seen, QStringList{c.message});
            EXPECT_TRUE(d->isVisible()) << "the dialog stays open";
            EXPECT_EQ(d->focusWidget(), Child<QWidget>(d, c.focus));
            Child<QAbstractButton>(d, "btnCancel")->click();
        });
        EXPECT_FALSE(ok);
        EXPECT_EQ(type, -7);
        EXPECT_EQ(file1, u"untouched"_s);
    }
    // Nothing refused is stored.
    TkrRegistry reg;
    EXPECT_FALSE(reg.KeyExists(u"OPTION\\ZEVCOMP"_s));
}

TEST_F(ZevSetup, RemembersAConfirmedChoiceAndShowsItsLabels)
{
    const QString family = krtest::registerNotoSansCjk();
    ASSERT_FALSE(family.isEmpty());
    QApplication::setFont(QFont(family, 9));
    // First run: the master and work file, empty boxes.
    EXPECT_TRUE(Run([&](QWidget *d) {
        EXPECT_EQ(d->windowTitle(), u"ZEVファイルの統合"_s);
        EXPECT_TRUE(Child<QRadioButton>(d, "rdoMargeType0")->isChecked());
        EXPECT_EQ(Label(d, "lblSrcFile1"), u"マスターファイル"_s);
        EXPECT_EQ(Label(d, "lblSrcFile2"), u"作業ファイル"_s);
        EXPECT_TRUE(Child<QLineEdit>(d, "txtSrcFile1")->text().isEmpty());
        Child<QRadioButton>(d, "rdoMargeType1")->click();
        EXPECT_EQ(Label(d, "lblSrcFile1"), u"元ZEVファイル 1"_s);
        EXPECT_EQ(Label(d, "lblSrcFile2"), u"元ZEVファイル 2"_s);
        // The files picked with the browse buttons.
        QStringList offered;
        TfrmZEVCompSetup::FileDialog = [&](QWidget *, const QString &current) {
            offered << current;
            return offered.size() == 1 ? a : b;
        };
        QTest::mouseClick(Child<QToolButton>(d, "btnSrcFile1"), Qt::LeftButton);
        SetText(d, "txtSrcFile2", u"typed.zev"_s);
        QTest::mouseClick(Child<QToolButton>(d, "btnSrcFile2"), Qt::LeftButton);
        EXPECT_EQ(offered, (QStringList{u""_s, u"typed.zev"_s}));
        EXPECT_EQ(Child<QLineEdit>(d, "txtSrcFile1")->text(), a);
        EXPECT_EQ(Child<QLineEdit>(d, "txtSrcFile2")->text(), b);
        QApplication::processEvents();
        const QImage img = d->grab().toImage();
        EXPECT_TRUE(img.save(QCoreApplication::applicationDirPath() + u"/krerano-zevcompsetup.png"_s));
        EXPECT_GT(krtest::inkIn(img, img.rect()).pixels, 500);
        for (const QString &text : {u"統合方法"_s, u"元ZEVファイル 1"_s, u"開始"_s})
            EXPECT_TRUE(krtest::drawnInJapaneseFont(text, d->font())) << text.toStdString();
        d->move(40, 50);
        Child<QAbstractButton>(d, "btnOk")->click();
    }));
    EXPECT_EQ(type, 1);
    EXPECT_EQ(file1, a);
    EXPECT_EQ(file2, b);
    // Next run: shown again; a cancel keeps them but not the place.
    EXPECT_FALSE(Run([&](QWidget *d) {
        EXPECT_TRUE(Child<QRadioButton>(d, "rdoMargeType1")->isChecked());
        EXPECT_EQ(Label(d, "lblSrcFile1"), u"元ZEVファイル 1"_s);
        EXPECT_EQ(Child<QLineEdit>(d, "txtSrcFile1")->text(), a);
        EXPECT_EQ(Child<QLineEdit>(d, "txtSrcFile2")->text(), b);
        Child<QRadioButton>(d, "rdoMargeType0")->click();
        SetText(d, "txtSrcFile1", u"other.zev"_s);
        d->move(70, 90);
        Child<QAbstractButton>(d, "btnCancel")->click();
    }));
    EXPECT_TRUE(Run([&](QWidget *d) {
        EXPECT_TRUE(Child<QRadioButton>(d, "rdoMargeType1")->isChecked());
        EXPECT_EQ(Child<QLineEdit>(d, "txtSrcFile1")->text(), a);
        EXPECT_EQ(d->pos(), QPoint(70, 90));
        Child<QAbstractButton>(d, "btnOk")->click();
    }));
    TkrRegistry reg;
    ASSERT_TRUE(reg.OpenKey(u"OPTION\\ZEVCOMP"_s, false));
    EXPECT_EQ(reg.GetInteger(u"MargeType"_s, -1), 1);
    EXPECT_EQ(reg.GetString(u"SrcFile1"_s, QString()), a);
    EXPECT_EQ(reg.GetString(u"SrcFile2"_s, QString()), b);
}

} // namespace
