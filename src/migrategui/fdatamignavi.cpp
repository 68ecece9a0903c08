/*
 * Builds a modeless six-page guide and turns clicks on its underlined labels into calls that open
 * the dialog for a step. BuildPage creates each label through NewLink, which records it in FLinks;
 * eventFilter accepts clicks on recorded labels and hands the object name to LinkClick. LinkClick
 * picks the step by that name, with the links disabled while it runs. The object names are
 * therefore the keys that tie pages, LinkNames and LinkClick together. Steps reached through the
 * static function members do nothing while the member is empty.
 */
#include "migrategui/fdatamignavi.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QGridLayout>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>

#include "common/ddbmanager.h"
#include "common/kroption.h"
#include "controls/krimagelist.h"
#include "controls/mainhost.h"
#include "controls/modelhost.h"
#include "diagram/model.h"
#include "diagram/modelview.h"
#include "dictionary/fdatamap.h"
#include "dictionary/fdatemap.h"
#include "editors/fmodel.h"
#include "migrategui/fdatamig.h"
#include "model/modelinstance.h"
#include "platform/abort.h"
#include "platform/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

// Sizes are pixels, not points, so the text keeps its proportion to the fixed window and picture
// sizes used below.
QFont GuideFont(int pixels, bool bold = false)
{
    QFont f(u"メイリオ"_s);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

QLabel *Text(QWidget *parent, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setFont(GuideFont(15));
    l->setWordWrap(true);
    return l;
}

// Callers use the result without a null check and rely on Abort() to end the step when no model
// window is active. LinkClick swallows EAbort, so such a click shows no message.
TkrModelHost *ActiveHost()
{
    TkrMainHost *main = TkrMainHost::Main();
    TkrModelHost *host = main ? main->ActiveModelHost() : nullptr;
    if (!host)
        Abort();
    return host;
}

} // namespace

// The order matters: pagNavi must exist before BuildPage uses it as the parent of the pages, and
// btnClose before SetEnabledControls touches it.
TfrmDataMigNavigation::TfrmDataMigNavigation(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(u"frmDataMigNavigation"_s);
    setWindowTitle(u"データ移行ナビ"_s);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QLabel(u"データ移行は①から⑥の順番で行います。すでに準備ができている場合は⑥に進んでください。"_s, this);
    top->setFont(GuideFont(15));
    layout->addWidget(top);
    pagNavi = new QTabWidget(this);
    pagNavi->setObjectName(u"pagNavi"_s);
    const QStringList tabs = {u"①リバース"_s, u"②DBのタイプ変更"_s, u"③手動調整"_s,
                              u"④モデル検証"_s, u"⑤フォワード"_s,    u"⑥データ移行"_s};
    // The tab index is also the page number that BuildPage and PicturePath expect, so a new step
    // must be put at the same position in all of them.
    for (int i = 0; i < tabs.size(); ++i)
        pagNavi->addTab(BuildPage(i), tabs.at(i));
    layout->addWidget(pagNavi, 1);
    auto *foot = new QHBoxLayout;
    foot->addStretch(1);
    btnClose = new QPushButton(u"閉じる(&C)"_s, this);
    btnClose->setObjectName(u"btnClose"_s);
    // Push buttons in a QDialog are auto-default unless told otherwise; without this, Enter could
    // press the close button.
    btnClose->setAutoDefault(false);
    foot->addWidget(btnClose);
    layout->addLayout(foot);
    // Closing only hides the window, so the same object can be shown again by ShowWindow.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::hide);
    setFixedSize(998, 656);
    SetEnabledControls(true);
    pagNavi->setCurrentIndex(0);
}

QString TfrmDataMigNavigation::PicturePath(int page)
{
    return u":/migrateguide/navi%1.png"_s.arg(page + 1, 2, 10, QLatin1Char('0'));
}

// These strings must match the names given to NewLink and compared in LinkClick letter for letter,
// including the spelling of "lblFowardEng"; changing one place alone breaks the link.
QStringList TfrmDataMigNavigation::LinkNames()
{
    return {u"lblReverse"_s,          u"lblMdlProperty"_s,          u"lblDataTypeChange"_s,
            u"lblObjectNameChange"_s, u"lblDataTypeChangeNavi03"_s, u"lblDateFuncChange"_s,
            u"lblModelValidation"_s,  u"lblFowardEng"_s,            u"lblDataMigration"_s};
}

// Returns null for a name that no link has.
QLabel *TfrmDataMigNavigation::Link(const QString &name) const
{
    for (QLabel *l : FLinks)
        if (l->objectName() == name)
            return l;
    return nullptr;
}

// Makes a plain label look and act like a link. The parent widget owns the label; FLinks keeps a
// bare pointer, which both eventFilter and SetEnabledControls depend on, so a link made any other
// way would neither react nor be disabled.
QLabel *TfrmDataMigNavigation::NewLink(QWidget *parent, const char *name, const QString &caption)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    QFont f = GuideFont(15);
    f.setUnderline(true);
    l->setFont(f);
    QPalette pal = l->palette();
    // Without a colour group the colour applies to every state, so the palette keeps a disabled
    // link blue as well.
    pal.setColor(QPalette::WindowText, Qt::blue);
    l->setPalette(pal);
    l->setCursor(Qt::PointingHandCursor);
    l->installEventFilter(this);
    FLinks << l;
    return l;
}

// Puts the picture on the left and the texts and links of the step on the right. A page outside 0
// to 5 would match no case and leave the right side without content.
QWidget *TfrmDataMigNavigation::BuildPage(int page)
{
    auto *w = new QWidget(pagNavi);
    w->setObjectName(u"tabNavi%1"_s.arg(page + 1, 2, 10, QLatin1Char('0')));
    auto *row = new QHBoxLayout(w);
    auto *picture = new QLabel(w);
    picture->setObjectName(u"imgNavi%1"_s.arg(page + 1, 2, 10, QLatin1Char('0')));
    picture->setFixedSize(512, 433);
    picture->setFrameShape(QFrame::Box);
    const QPixmap pix(PicturePath(page));
    // If the picture resource cannot be loaded, the frame stays empty at its fixed size and the
    // layout does not shift.
    if (!pix.isNull())
        picture->setPixmap(pix.scaled(512, 433, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    picture->setAlignment(Qt::AlignCenter);
    row->addWidget(picture, 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    auto heading = [&](const QString &text) {
        auto *l = new QLabel(text, w);
        l->setFont(GuideFont(19, true));
        l->setWordWrap(true);
        col->addWidget(l);
    };
    switch (page) {
    case 0:
        heading(u"①移行元データベースをKRERに取り込む"_s);
        col->addWidget(Text(w, u"リバースエンジニアリング機能を利用して、移行元テーブルをKRERに取り込みます。"_s));
        col->addWidget(Text(w, u"すでに取り込んだモデルファイルが存在する場合には、「②DBのタイプ変更」作業に移ります。"_s));
        col->addWidget(NewLink(w, "lblReverse", u"リバースエンジニアリング画面はこちら"_s));
        break;
    case 1: {
        heading(u"②データベースタイプを変更する"_s);
        col->addWidget(Text(w, u"移行元データベースのタイプを、移行先データベースのタイプに変更します。"_s));
        col->addWidget(Text(w, u"モデルのプロパティ画面から、「データベースタイプ」を変更します。"_s));
        col->addWidget(NewLink(w, "lblMdlProperty", u"モデルのプロパティ画面はこちら"_s));
        col->addWidget(Text(w, u"(図：データベースタイプをORACLEからSQL Serverに変更)"_s));
        auto *image1 = new QLabel(w);
        image1->setObjectName(u"Image1"_s);
        image1->setFixedSize(335, 166);
        const QPixmap pix(u":/migrateguide/navi02b.png"_s);
        if (!pix.isNull())
            image1->setPixmap(pix.scaled(335, 166, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        col->addWidget(image1);
        col->addWidget(Text(w, u"データベースタイプを変更すると、データ型や日付関数などもあわせて一括変換できます。"_s));
        QLabel *hidden = NewLink(w, "lblDataTypeChange", u"データ型一括変換"_s);
        // The label is hidden explicitly, so showing the page does not reveal it. It is still in
        // FLinks, so Link() finds it and LinkClick handles its name like lblDataTypeChangeNavi03.
        hidden->setVisible(false);
        col->addWidget(hidden);
        break;
    }
    case 2:
        heading(u"③日付型デフォルト値などを手動で調整する（任意）"_s);
        col->addWidget(Text(w, u"タイプ変更により一括変更されたデータ型や日付関数を手動で調整できます。"_s));
        col->addWidget(NewLink(w, "lblObjectNameChange", u"オブジェクト名一括変換画面はこちら"_s));
        col->addWidget(NewLink(w, "lblDataTypeChangeNavi03", u"データ型一括変換画面はこちら"_s));
        col->addWidget(NewLink(w, "lblDateFuncChange", u"日付型関数一括変換画面はこちら"_s));
        break;
    case 3:
        heading(u"④モデルを検証する"_s);
        col->addWidget(Text(w, u"RDBMS固有の制限（オブジェクト名の長さ、データ型、日付型デフォルト関数など）にひっかかったデータを確認します。"_s));
        col->addWidget(NewLink(w, "lblModelValidation", u"モデル検証画面はこちら"_s));
        break;
    case 4:
        heading(u"⑤KRERを移行先データベースへ反映する"_s);
        col->addWidget(Text(w, u"移行先データベースに接続してフォワードエンジニアリングを行うと、移行先データベースにテーブルなどが作成されます。"_s));
        col->addWidget(NewLink(w, "lblFowardEng", u"フォワードエンジニアリング画面はこちら"_s));
        break;
    case 5: {
        heading(u"⑥移行設定を行いデータを移行する"_s);
        col->addWidget(Text(w, u"移行元データベースと移行先データベースの両方に接続して、データの移行を実行することができます。移行対象のテーブルは、移行先モデルを基準に自動でマッピングされます。"_s));
        col->addWidget(Text(w, u"※"_s + u"エンティティのスキーマを省略した場合、移行先DBごとに以下の値が自動設定されます。"_s));
        auto *notes = new QGridLayout;
        const QList<std::pair<QString, QString>> lines = {{u"ORACLE"_s, u": ログインユーザー"_s},
                                                          {u"SQL Server"_s, u": 「dbo」"_s},
                                                          {u"PostgreSQL"_s, u": 「public」"_s},
                                                          {u"MySQL"_s, u": ログインDB"_s}};
        for (int i = 0; i < lines.size(); ++i) {
            notes->addWidget(Text(w, lines.at(i).first), i, 0);
            notes->addWidget(Text(w, lines.at(i).second), i, 1);
        }
        // Column 2 holds nothing and takes the spare width, which keeps the two text columns
        // together on the left.
        notes->setColumnStretch(2, 1);
        col->addLayout(notes);
        col->addWidget(NewLink(w, "lblDataMigration", u"データ移行画面はこちら"_s));
        break;
    }
    }
    col->addStretch(1);
    row->addLayout(col, 1);
    return w;
}

void TfrmDataMigNavigation::ShowWindow()
{
    setWindowIcon(MainImage(93));
    CloseConnections();
    pagNavi->setCurrentIndex(0);
    SetEnabledControls(true);
    show();
    // show() has no effect on a guide that is already visible, so it is also raised and activated.
    raise();
    activateWindow();
}

// Logoff runs only when a connection was really open, and after DisconnectAll, so that the status
// it sets follows the closing.
void TfrmDataMigNavigation::CloseConnections()
{
    if (!IsAnyConnected())
        return;
    DisconnectAll();
    if (Logoff)
        Logoff();
}

void TfrmDataMigNavigation::SetEnabledControls(bool isEnabled)
{
    for (QLabel *l : std::as_const(FLinks))
        l->setEnabled(isEnabled);
    btnClose->setEnabled(isEnabled);
}

// A click counts when the left button is released inside the label, so dragging off the link
// cancels it. After LinkClick no member is used, because the dialog may have been destroyed
// meanwhile.
bool TfrmDataMigNavigation::eventFilter(QObject *watched, QEvent *event)
{
    auto *l = qobject_cast<QLabel *>(watched);
    if (l && FLinks.contains(l) && event->type() == QEvent::MouseButtonRelease && l->isEnabled()) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton && l->rect().contains(me->position().toPoint())) {
            LinkClick(l->objectName());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// An unknown name opens nothing and just switches the links off and on again.
void TfrmDataMigNavigation::LinkClick(const QString &name)
{
    // The modal dialogs keep the main window from other commands; the links
    // are off until the step's dialog has closed, whatever happens in it.
    SetEnabledControls(false);
    // A step's dialog runs its own event loop, in which this window can be destroyed; the guarded
    // pointer then turns null and the last step is skipped.
    QPointer<TfrmDataMigNavigation> self(this);
    try {
        if (name == u"lblReverse") {
            // Reverse engineering creates its own model, so unlike the other steps this one does
            // not ask for an active model window.
            CloseConnections();
            if (ReverseWindow)
                ReverseWindow();
        } else if (name == u"lblMdlProperty") {
            TfrmModel::ShowWindow(ActiveHost(), 0);
        } else if (name == u"lblDataTypeChange" || name == u"lblDataTypeChangeNavi03") {
            TkrModelHost *host = ActiveHost();
            TkrModelInstance *m = host->Model()->Instance();
            // The database type is read at the moment of the click, so a type changed in step 2 is
            // the one used here.
            TfrmDataMapping::ShowWindow(&m->DataMap(), m->DBOption.DBType, host);
        } else if (name == u"lblObjectNameChange") {
            TkrModelHost *host = ActiveHost();
            if (RenameWindow)
                RenameWindow(host);
        } else if (name == u"lblDateFuncChange") {
            TkrMainHost *main = TkrMainHost::Main();
            // This step also works without a model window, so it avoids ActiveHost(), which would
            // abort; the dialog then gets no map and the database type from the options.
            TkrModelHost *host = main ? main->ActiveModelHost() : nullptr;
            TkrModelHostRef ref(host);
            if (host) {
                TkrModelInstance *m = host->Model()->Instance();
                TfrmDefaultDateMapping::ShowWindow(&m->DefaultDateMap(), m->DBOption.DBType, host);
            } else {
                TfrmDefaultDateMapping::ShowWindow(nullptr, gOption.DatabaseType, nullptr);
            }
            // Every figure shows the converted values again.
            if (TkrModelHost *h = ref.get()) {
                // The host is fetched again through ref, because the raw pointer may no longer be
                // valid after the dialog has closed.
                if (TkrModelView *page = h->ActivePage()) {
                    const TkrModelType was = page->ModelType();
                    // The page switches to the other type and back, ending where it began: logical
                    // goes to physical and returns to logical.
                    page->SetModelType(was == mtLogical ? mtPhysical : mtLogical);
                    page->SetModelType(was);
                    h->Model()->SetModified(true);
                }
            }
        } else if (name == u"lblModelValidation") {
            TkrModelHost *host = ActiveHost();
            if (ValidationWindow)
                ValidationWindow(host);
        } else if (name == u"lblFowardEng") {
            // The host is taken before the connections are closed, so a click without an active
            // model aborts and leaves them open. The data migration step keeps the same order.
            TkrModelHost *host = ActiveHost();
            CloseConnections();
            if (ForwardWindow)
                ForwardWindow(host);
        } else if (name == u"lblDataMigration") {
            TkrModelHost *host = ActiveHost();
            CloseConnections();
            TfrmDataMigration::ShowWindow(host);
        }
    } catch (const EAbort &) {
    } catch (const EkrError &e) {
        // A step that failed says so; only the silent abort stays silent.
        MsgBox(e.message(), MB_OK | MB_ICONERROR);
    } catch (const std::exception &e) {
        MsgBox(QString::fromLocal8Bit(e.what()), MB_OK | MB_ICONERROR);
    }
    // Placed after the handlers so that the links come back after an abort or a reported error
    // too.
    if (self)
        SetEnabledControls(true);
}
