/*
 * Runs the main window of an ER modelling program: a table of command definitions becomes
 * QActions, and a handler registered under an action's name carries the command out through
 * RunCommand. Menus and tool bars share those actions, while a timer keeps recomputing which of
 * them are enabled from the active model window, the focus and the options. Each model lives in
 * its own MDI child, which is filled before it is shown, so a failed load leaves the windows as
 * they were. Failures are told to the user once and then travel as EAbort, which RunCommand
 * swallows. Start-up must read the options first, then make actions, menus and tool bars in that
 * order before the stored layout is applied. On closing, every model is asked before the layout,
 * options and recent files are stored.
 */
#include "app/fmain.h"
#include "dictionary/fdatamap.h"
#include "dictionary/fdatemap.h"
#include "dictionary/fdatetbl.h"
#include "dictionary/fnametbl.h"
#include "dictionary/ftypetbl.h"

#include "app/diagramprint.h"
#include "app/fcopyimage.h"
#include "app/feoption.h"
#include "app/ferd.h"
#include "app/fhistory.h"
#include "app/fmaindb.h"
#include "app/foption.h"
#include "app/fpreview.h"
#include "app/fprint.h"
#include "app/fstylebase.h"
#include "app/fstyleselect.h"
#include "app/helpmenu.h"
#include "app/imagecopy.h"
#include "app/menubarstyle.h"
#include "app/newsinfo.h"
#include "app/domaincommands.h"
#include "editors/fcodedefines.h"
#include "editors/fdefault.h"
#include "app/listcommands.h"
#include "app/viewcommands.h"
#include "app/reportcommands.h"
#include "app/comparecommands.h"
#include "app/datagencommands.h"
#include "app/dbsizecommands.h"
#include "app/migratecommands.h"
#include "app/insertcommands.h"
#include "app/forwardcommands.h"
#include "app/modelcommands.h"
#include "app/reversecommands.h"
#include "diagram/arrange.h"
#include "diagram/displaytoggle.h"
#include "diagram/showtype.h"
#include "db/dbmodule.h"
#include "common/ddbmanager.h"
#include "common/history.h"
#include "common/krenv.h"
#include "common/krmisc.h"
#include "common/kroption.h"
#include "common/krreg.h"
#include "common/krutils.h"
#include "common/newscheck.h"
#include "controls/kreditcmd.h"
#include "controls/krhhelp.h"
#include "controls/krimagelist.h"
#include "controls/krmemo.h"
#include "controls/krmisc_gui.h"
#include "controls/krprinter.h"
#include "diagram/drawobject.h"
#include "diagramgui/modelviewwidget_gui.h"
#include "model/modelinstance.h"
#include "platform/abort.h"
#include "platform/msgbox.h"
#include "report/reportdefaults.h"

#include <QAction>
#include <QActionGroup>
#include <QLayout>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDesktopServices>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QScopeGuard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QtEndian>

#include <cmath>
#include <optional>

// Set by the constructor and cleared by the destructor. The file and colour dialogs below take it
// as their parent, so it is null for them while no main window exists.
TfrmMain *frmMain = nullptr;
int gintZoomindex = 0;

using R = TkrActionRule;

// Captions, shortcuts and hints of the main window's commands.
const QList<TkrActionDef> kMainActions = {
    // File
    {"actFileNew", u"新規作成(&N)...", "Ctrl+N", u"新規作成|モデルを新たに作成します。", R::Always, 28},
    {"actFileOpen", u"開く(&O)...", "Ctrl+O", u"開く|既存のモデルを開きます。", R::Always, 29},
    {"actScriptReverse", u"スクリプト取込(&R)", "", u"", R::Always, 116},
    {"actExcelReverse", u"EXCEL取込(&E)", "", u"", R::Always, 117},
    {"actFileSave", u"上書き保存(&S)", "Ctrl+S", u"上書き保存|現在編集中のモデルを保存します。", R::Diagram,
     30},
    {"actFileSaveAs", u"名前を付けて保存(&A)...", "",
     u"名前を付けて保存|現在編集中のモデルを名前を付けて保存します。", R::Diagram, 115},
    {"actHistory", u"ZEVファイルの保存履歴", "",
     u"ZEVファイル保存履歴管理|ZEVファイルの保存履歴を管理します。", R::History, 118},
    {"actFilePrint", u"印刷(&P)...", "Ctrl+P", u"印刷|現在のモデルを印刷します。", R::Diagram, 31},
    {"actFilePreview", u"印刷プレビュー(&V)", "", u"印刷プレビュー|印刷結果を画面にプレビュー表示します。",
     R::Diagram, 32},
    {"actReportOutput", u"レポート出力(&R)", "", u"", R::Diagram, 119},
    {"actFileExit", u"終了(&X)", "", u"終了|アプリケーションを終了します。", R::Always, 19},
    // Edit
    {"actEditOpen", u"オブジェクトの編集(&O)", "", u"オブジェクトの編集|選択中のオブジェクトを編集します。",
     R::Select, 121},
    {"actEditUndo", u"元に戻す(&U)", "Ctrl+Z", u"元に戻す", R::Undo, 33},
    {"actEditRedo", u"やり直し(&R)", "Ctrl+Y", u"やり直し", R::Redo, 105},
    {"actEditCut", u"切り取り(&T)", "Ctrl+X", u"切り取り", R::CutDelete, 34},
    {"actEditCopy", u"コピー(&C)", "Ctrl+C", u"コピー", R::Copy, 35},
    {"actEditPaste", u"貼り付け(&P)", "Ctrl+V", u"貼り付け", R::Paste, 36},
    {"actEditDelete", u"削除(&D)", "", u"削除", R::CutDelete, 21},
    {"actEditDelPaste", u"削除前に戻る(&T)", "Ctrl+T", u"削除前に戻る", R::DelPaste, 98},
    {"actEditSelectAll", u"全て選択(&A)", "Ctrl+A", u"全て選択", R::SelectAll, 122},
    {"actEditCopyImage", u"画像イメージとしてコピー(&I)...", "",
     u"画像イメージとしてコピー|モデルを画像データとしてクリップボードにコピーします。", R::Diagram, 123},
    // Model
    {"actModelEntity", u"エンティティリスト(&E)", "", u"エンティティリスト|エンティティ一覧画面を開きます。",
     R::Diagram, 67},
    {"actModelView", u"ビューリスト(&V)", "", u"ビューリスト|ビュー一覧画面を開きます。", R::Diagram, 69},
    {"actModelAttr", u"属性リスト(&A)", "", u"属性リスト|属性一覧画面を開きます。", R::Diagram, 73},
    {"actModelIndex", u"インデックスリスト(&I)", "", u"インデックスリスト|インデックス一覧画面を開きます。",
     R::Diagram, 71},
    {"actModelStored", u"ストアドリスト(&T)", "",
     u"ストアドリスト|プロシージャ／ファンクション／トリガーの一覧画面を開きます。", R::Diagram, 111},
    {"actModelRelation", u"リレーションリスト(&R)", "",
     u"リレーションリスト|リレーションシップ一覧画面を開きます。", R::Diagram, 74},
    {"actModelDomain", u"ドメインリスト(&D)", "", u"ドメインリスト|ドメイン一覧画面を開きます。", R::Diagram,
     65},
    {"actModelDefault", u"デフォルト編集(&F)", "", u"デフォルト編集|デフォルト編集画面を開きます。",
     R::Diagram, 62},
    {"actModelRule", u"制約編集(&C)", "", u"制約編集|制約編集画面を開きます。", R::Diagram, 63},
    {"actModelCode", u"コード定義編集(&K)", "", u"コード定義リスト|コード定義の一覧画面を表示します。",
     R::Diagram, 97},
    {"actModelDBMapping", u"DBマッピング編集(&M)", "",
     u"DBマッピングリスト|DBマッピングの一覧画面を表示します。", R::DBMapping, 106},
    {"actModelTBS", u"表領域リスト(&S)", "", u"表領域リスト|表領域の一覧画面を表示します。", R::OraSQL, 91},
    {"actModelBufferPool", u"バッファプールリスト(&B)", "",
     u"バッファプールリスト|バッファプールの一覧画面を表示します。", R::BufferPool, 101},
    {"actModelSubModel", u"サブモデルリスト(&M)", "", u"サブモデルリスト|サブモデル一覧画面を開きます。",
     R::Diagram, 77},
    {"actModelNewModel", u"サブモデル作成(&S)", "", u"サブモデル作成|サブモデルを作成します。", R::Diagram,
     76},
    {"actModelProperty", u"モデルのプロパティ(&P)", "", u"モデルプロパティ|モデルのプロパティを編集します。",
     R::Diagram, 124},
    // Database
    {"actDBForward", u"フォワードエンジニアリング(&F)", "",
     u"フォワードエンジニアリング|モデルの情報を元にデータベースオブジェクトを生成します。", R::Diagram, 49},
    {"actDBReverse", u"リバースエンジニアリング(&R)", "",
     u"リバースエンジニアリング|データベースオブジェクトを元にモデル情報を生成します。", R::Always, 50},
    {"actDBComp", u"データベース同期(&D)", "",
     u"データベース同期|データベースオブジェクトとモデル情報との同期をとります。", R::Diagram, 51},
    {"actInsertOutPut", u"データ取込(Insert文生成)(&I)", "",
     u"データ取込(Insert文生成)|インサート文を生成します。", R::Diagram, 30},
    {"actDataMigrate", u"actDataMigrate", "", u"", R::Always, 125},
    {"actDBLogon", u"データベース接続", "", u"データベース接続|データベースに接続します。", R::Always, 126},
    {"actDBLogoff", u"データベース切断", "", u"データベース切断|データベースから切断します。", R::Logoff,
     127},
    // Tools
    {"actToolRename", u"オブジェクト名一括変換(&R)", "",
     u"オブジェクト名一括変換|モデルに含まれるオブジェクトの名称等を一括で変換します。", R::Diagram, 128},
    {"actDataMap", u"データ型一括変換(&M)", "", u"データ型マッピング|モデル上のデータ型を一括で変換します。",
     R::Diagram, 129},
    {"actDefaultDateMap", u"日付型関数一括変換(&H)", "",
     u"日付型関数マッピング|モデル上の日付型関数を一括で変換します。", R::Diagram, 130},
    {"actToolDBSize", u"データサイズの見積(&Q)", "",
     u"データサイズの見積|各テーブルが、データベース上でどれくらいのサイズになるのかを計算し、表示します。",
     R::Diagram, 131},
    {"actTypeTable", u"データ型テーブル(&T)", "",
     u"データ型テーブル|アプリケーションで使用するデータ型を編集します。", R::Always, 132},
    {"actDateTable", u"日付型関数テーブル(&J)", "", u"日付型関数テーブル|日付型関数を編集します。", R::Always,
     133},
    {"actNameTable", u"論理名変換テーブル(&N)", "", u"論理名変換テーブル|論理名変換テーブルを修正します。",
     R::Always, 134},
    {"actBaseStyle", u"基本色の設定(&B)", "",
     u"基本色の設定|モデルオブジェクトの基本色・フォントを設定します。", R::Always, 80},
    {"actToolZEVComp", u"ZEVファイルの統合", "",
     u"ZEVファイルの統合|２つのZEVファイルを統合し、新しいZEVファイルを生成します。", R::Always, 135},
    {"actReport", u"レポート定義", "", u"レポート定義|レポートの定義を行います。", R::Always, 120},
    {"actModelValidation", u"モデル検証", "", u"モデル検証|モデリング内容を検証します。", R::Diagram, 112},
    {"actOption", u"オプション(&P)...", "", u"オプション|アプリケーションの環境設定を行います。", R::Always,
     136},
    {"actEditorOption", u"エディタオプション(&E)...", "",
     u"エディタオプション|テキストエディタ部の環境設定を行います。", R::Always, 137},
    // Window
    {"actWindowCascade", u"重ねて表示(&C)", "", u"重ねて表示|ウィンドウを重ねて表示します。", R::Diagram, 59},
    {"actWindowTileH", u"上下に並べて表示(&H)", "", u"上下に並べる|ウィンドウを垂直方向に並べます。",
     R::Diagram, 60},
    {"actWindowTileV", u"左右に並べて表示(&V)", "", u"左右に並べる|ウィンドウを水平方向に並べます。",
     R::Diagram, 61},
    {"actWindowMinimizeAll", u"全てを最小化(&M)", "", u"最小化|ウィンドウを最小化します。", R::Diagram, 138},
    {"actWindowArrange", u"アイコンの整列(&A)", "", u"アイコンの整列|ウィンドウアイコンを整列します。",
     R::Diagram, 139},
    {"actWindowClose", u"閉じる(&L)", "", u"閉じる|ウィンドウを閉じます。", R::Diagram, 140},
    // Help
    {"actHelpContents", u"Krerano ヘルプ(&C)", "", u"ヘルプ|ヘルプを開きます。", R::Always, 141},
    {"actAbort", u"バージョン情報(&A)...", "", u"バージョン情報|バージョン情報を表示します。", R::Always,
     142},
    {"actHelpHomePageTop", u"Krerano ホームページ(&P)", "", u"Krerano ホームページ|Krerano ホームページを開きます。",
     R::Always, 163},
    {"actHelpHomePageTec", u"Krerano 便利機能紹介(&T)", "", u"Krerano 便利機能紹介|Krerano 便利機能ページを開きます",
     R::Always, 164},
    {"actHelpHomePageFaq", u"Krerano FAQ(&F)", "", u"Krerano FAQ|Krerano FAQページを開きます", R::Always, 165},
    // Diagram tools
    {"actDiagramArrow", u"選択(&S)", "", u"選択|エンティティを選択・操作します。", R::Diagram, 0},
    {"actDiagramAttribute", u"属性操作(&A)", "", u"属性操作|属性を操作します。", R::Diagram, 1},
    {"actDiagramEntity", u"エンティティ(&E)", "", u"エンティティ|エンティティを作成します。", R::Diagram, 2},
    {"actDiagramView", u"ビュー(&V)", "", u"ビュー|ビューを作成します。", R::Diagram, 3},
    {"actDiagramSubtype", u"サブタイプリレーションシップ(&B)", "",
     u"サブタイプリレーションシップ|確定型サブタイプリレーションシップを作成します。", R::Diagram, 4},
    {"actDiagramRelationI", u"依存型リレーションシップ(&I)", "",
     u"依存型リレーションシップ|依存型リレーションシップを作成します。", R::Diagram, 5},
    {"actDiagramRelationN", u"非依存型リレーションシップ(&N)", "",
     u"非依存型リレーションシップ|非依存型リレーションシップを作成します。", R::Diagram, 6},
    {"actDiagramRelationM", u"多対多型リレーションシップ(&M)", "",
     u"多対多型リレーションシップ|多対多型リレーションシップを作成します。", R::Diagram, 7},
    {"actShapeRectangle", u"四角形(&S)", "", u"四角形|四角形を描画します。", R::Diagram, 12},
    {"actShapeRoundRect", u"角の丸い四角形(&R)", "", u"角の丸い四角形|角の丸い四角形を描画します。",
     R::Diagram, 13},
    {"actShapeEllipse", u"楕円(&E)", "", u"楕円|楕円を描画します。", R::Diagram, 14},
    {"actShapeLine", u"線(&L)", "", u"線|直線を描画します。", R::Diagram, 15},
    {"actShapeConnect", u"連結線(&C)", "", u"連結線|オブジェクト同士を連結する線を描画します。", R::Diagram,
     17},
    {"actShapeText", u"テキスト(&T)", "", u"テキスト|テキストを描画します。", R::Diagram, 16},
    // Zoom and model type
    {"actZoomUp", u"拡大(&I)", "", u"拡大|モデルを拡大します。", R::Diagram, 38},
    {"actZoomDown", u"縮小(&D)", "", u"縮小|モデルを縮小します。", R::Diagram, 39},
    {"actZoomNormal", u"等倍(&N)", "", u"等倍|モデルの拡大率を100%にします。", R::Diagram, 143},
    {"actZoomAjust", u"モデルに合わせる(&J)", "",
     u"モデルに合わせる|モデル全体がウィンドウに収まるように拡大します。", R::Diagram, 40},
    {"actChangeModelType", u"論理モデル／ 物理モデルの切り替え", "Ctrl+M", u"", R::Diagram, 144},
    // Arrangement
    {"actAlignLeft", u"左揃え(&L)", "", u"左揃え|選択中のオブジェクトを左揃えにします。", R::Select2, 41},
    {"actAlignRight", u"右揃え(&R)", "", u"右揃え|選択中のオブジェクトを右揃えにします。", R::Select2, 42},
    {"actAlignHCenter", u"水平センタリング(&H)", "",
     u"水平センタリング|選択中のオブジェクトを水平方向にセンタリングします。", R::Select2, 43},
    {"actAlignTop", u"上揃え(&U)", "", u"上揃え|選択中のオブジェクトを上揃えにします。", R::Select2, 44},
    {"actAlignBottom", u"下揃え(&D)", "", u"下揃え|選択中のオブジェクトを下揃えにします。", R::Select2, 45},
    {"actAlignVCenter", u"垂直センタリング(&V)", "",
     u"垂直センタリング|選択中のオブジェクトを垂直方向にセンタリングします。", R::Select2, 46},
    {"actIntervalHorz", u"水平方向に等間隔配置", "",
     u"水平方向に等間隔配置|選択中のオブジェクトを水平方向に等間隔配置します。", R::Select3, 47},
    {"actIntervalVert", u"垂直方向に等間隔配置", "",
     u"垂直方向に等間隔配置|選択中のオブジェクトを垂直方向に等間隔配置します。", R::Select3, 48},
    {"actAlignAllEntities", u"自動配置", "", u"自動配置|選択中のモデル上のオブジェクトを等間隔に配置します。",
     R::Diagram, 107},
    {"actCalcSize", u"オブジェクトサイズ最適化(&F)", "",
     u"オブジェクトサイズ最適化|選択中のオブジェクトを最適なサイズに調整します。", R::Select, 145},
    {"actZOrderFrontAll", u"最前面に移動(&T)", "", u"最前面に移動", R::Select, 146},
    {"actZOrderFront", u"前面へ移動(&F)", "", u"前面へ移動", R::Select, 147},
    {"actZOrderBack", u"背面へ移動(&B)", "", u"背面へ移動", R::Select, 148},
    {"actZOrderBackAll", u"最背面へ移動(&K)", "", u"最背面へ移動", R::Select, 149},
    // Show types
    {"actShowAll", u"物理・論理モデル(&A)", "", u"物理・論理モデル", R::Select, 150},
    {"actShowLogical", u"論理モデルのみ(&L)", "", u"論理モデルのみ", R::Select, 151},
    {"actShowPhysical", u"物理モデルのみ(&P)", "", u"物理モデルのみ", R::Select, 152},
    {"actShowAllAttr", u"物理・論理モデル(&A)", "", u"物理・論理モデル", R::SelectAttr, 150},
    {"actShowLogicalAttr", u"論理モデルのみ(&L)", "", u"論理モデルのみ", R::SelectAttr, 151},
    {"actShowPhysicalAttr", u"物理モデルのみ(&P)", "", u"物理モデルのみ", R::SelectAttr, 152},
    // Colours
    {"actColorChange", u"色・フォントの変更(&C)...", "",
     u"色・フォントの変更|選択中のオブジェクトの色・フォントを変更します。", R::Select, 79},
    {"actColorBack", u"背景色の変更(&D)...", "", u"背景色の変更|現在編集中のモデルの背景色を変更します。",
     R::Diagram, 153},
};

namespace {

// The fourteen tools in menu order with the canvas mode each sets.
const struct
{
    // Object name of the action, which is its key in FActions; actDiagramExecute compares it with
    // the name of the ticked action.
    const char *Name;
    // Read in both directions: from action to mode in actDiagramExecute, and from mode back to
    // action in ModeChanged.
    TkrModelViewMode Mode;
} kTools[] = {
    {"actDiagramArrow", mmArrow},
    {"actDiagramAttribute", mmAttribute},
    {"actDiagramEntity", mmEntity},
    {"actDiagramView", mmView},
    {"actDiagramSubtype", mmSubType},
    {"actDiagramRelationI", mmRelationIdent},
    {"actDiagramRelationN", mmRelationNonIdent},
    {"actDiagramRelationM", mmRelationMtoM},
    {"actShapeRectangle", mmShapeRectangle},
    {"actShapeRoundRect", mmShapeRoundRect},
    {"actShapeEllipse", mmShapeEllipse},
    {"actShapeLine", mmShapeLine},
    {"actShapeConnect", mmShapeConnect},
    {"actShapeText", mmShapeText},
};

// Save As file types: filter text and the version each writes.
const struct
{
    // Description and pattern split by a bar. SaveAsFilter joins these texts as they are, while
    // QtFilters passes each through QtFileFilter for the Qt dialogs.
    const char16_t *Filter;
    // The row's position plus one is the entry number that SaveDialog reports and SaveAsVersion
    // expects, so moving a row changes its entry. Entry 3, for example, is the third row and
    // writes version 1; entry 12 writes version 18.
    int Version;
} kSaveTypes[] = {
    {u"KR/ERモデル(*.zev)|*.zev", 20},           {u"すべてのファイル(*.*)|*.*", 20},
    {u"KR/ERモデル Ver.1形式 (*.zev)|*.zev", 1}, {u"KR/ERモデル Ver.2形式 (*.zev)|*.zev", 2},
    {u"KR/ERモデル Ver.3形式 (*.zev)|*.zev", 3}, {u"KR/ERモデル Ver.4形式 (*.zev)|*.zev", 4},
    {u"KR/ERモデル Ver.5形式 (*.zev)|*.zev", 5}, {u"KR/ERモデル Ver.6形式 (*.zev)|*.zev", 6},
    {u"KR/ERモデル Ver.7形式 (*.zev)|*.zev", 7}, {u"KR/ERモデル Ver.8形式 (*.zev)|*.zev", 8},
    {u"KR/ERモデル Ver.9形式 (*.zev)|*.zev", 9}, {u"KR/ERモデル Ver.18形式 (*.zev)|*.zev", 18},
};

// The rows must run from large to small: zooming in moves to a lower index, zooming out to a
// higher one, and the searches below take the first row smaller than a given zoom. 100% has to
// stay at index 2, which other methods set directly.
const char16_t *const kZoomRows[] = {u"200%", u"150%", u"100%", u"75%", u"67%",
                                     u"50%",  u"33%",  u"25%",  u"20%"};

// "Desc (*.x)|*.x" entries as a Qt dialog filter "Desc (*.x)".
QStringList QtFilters(int count)
{
    // count may not exceed the twelve rows of kSaveTypes. The open dialog takes the first two,
    // which name no version, and the save dialog takes all twelve.
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QtFileFilter(QString::fromUtf16(kSaveTypes[i].Filter));
    return out;
}

// Gives the absolute folder with a slash at its end, so "/work/db/shop.zev" becomes "/work/db/". A
// relative name is resolved against the current directory.
QString FolderOf(const QString &file)
{
    return QFileInfo(file).absolutePath() + u'/';
}

} // namespace

// A std::function, so the source of the file name can be replaced without touching the Open
// command. An empty result means the user cancelled, and the command then does nothing.
std::function<QString()> TfrmMain::OpenDialog = [] {
    return QFileDialog::getOpenFileName(frmMain, QString(), gOption.ERDFolder, QtFilters(2).join(u";;"));
};

// Returns the chosen file and writes the one-based filter entry to *entry, from which SaveFile
// derives the version. A filter text that is not in the list gives entry 0, which SaveAsVersion
// maps to 20.
std::function<QString(int *)> TfrmMain::SaveDialog = [](int *entry) {
    const QStringList filters = QtFilters(12);
    // Preset to the first filter, so that a dialog which reports no choice still yields entry 1.
    QString chosen = filters.first();
    const QString file =
        QFileDialog::getSaveFileName(frmMain, QString(), gOption.ERDFolder, filters.join(u";;"), &chosen);
    *entry = int(filters.indexOf(chosen)) + 1;
    // The extension is added when the name has no suffix, except under entry 2, the filter for all
    // files. With entry 1 "shop" becomes "shop.zev", "shop.bak" stays as typed, and with entry 2
    // "shop" stays too.
    if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty() && *entry != 2)
        return QString(file + QStringLiteral(".zev"));
    return file;
};

// Asked by PrintJobs when no printer is installed.
std::function<QString()> TfrmMain::PdfDialog = [] {
    return QFileDialog::getSaveFileName(frmMain, QString(), gOption.ERDFolder, QStringLiteral("PDF (*.pdf)"));
};

// A cancelled dialog returns an invalid colour; the background command tests for that before it
// changes the page.
std::function<QColor(const QColor &)> TfrmMain::ColorDialog = [](const QColor &initial) {
    return QColorDialog::getColor(initial, frmMain);
};

// Empty unless set from outside. When set, it answers the news check's question about the
// connection in place of IsInternetConnected.
std::function<bool()> TfrmMain::NewsProbe;

// Any entry outside 1 to 12 falls back to version 20, the one the plain first entry writes.
int TfrmMain::SaveAsVersion(int entry)
{
    return entry >= 1 && entry <= 12 ? kSaveTypes[entry - 1].Version : 20;
}

// Each row already holds one bar, so the twelve rows joined by bars give 24 fields, description
// and pattern in turn.
QString TfrmMain::SaveAsFilter()
{
    QStringList parts;
    for (const auto &t : kSaveTypes)
        parts << QString::fromUtf16(t.Filter);
    return parts.join(u'|');
}

TfrmMain::TfrmMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setProperty("HelpContext", 10100);
    frmMain = this;
    SetMain(this);
    // The area has to exist before FormCreate runs, since the GetPrintMenu and UpdateActions calls
    // in there already go through its window list and active window.
    FMdi = new QMdiArea(this);
    FMdi->setObjectName(QStringLiteral("MDIClient"));
    setCentralWidget(FMdi);
    setAcceptDrops(true);
    // Qt passes a null window when no child is active any more. The second branch then puts the
    // zoom and model-type boxes back to their defaults.
    connect(FMdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *w) {
        if (auto *erd = w ? qobject_cast<TfrmERD *>(w->widget()) : nullptr)
            erd->FormActivate();
        else
            WindowActivated(nullptr);
    });
    FormCreate();
    // Selection, focus and undo state are polled five times a second instead of being followed by
    // signals. A command's enabled state can therefore lag by up to 200 ms, which is why several
    // handlers test their conditions again.
    auto *idle = new QTimer(this);
    connect(idle, &QTimer::timeout, this, &TfrmMain::UpdateActions);
    idle->start(200);
}

// The base class deletes its children after the members of this class, such as FActions, are gone.
// Windows whose signals end in those members must therefore be deleted in this body.
TfrmMain::~TfrmMain()
{
    // The model windows go before the actions they report to.
    for (QMdiSubWindow *w : FMdi->subWindowList())
        delete w;
    // Cleared only while it still points here, so that another main window made in the meantime
    // keeps its registration.
    if (frmMain == this)
        frmMain = nullptr;
    if (Main() == this)
        SetMain(nullptr);
    // Created without a parent in FormCreate, so no QObject tree deletes it.
    delete FNews;
}

// The order of the steps carries dependencies: the options feed nearly everything below, the menus
// and tool bars look their actions up by name in FActions, and LoadLayout needs the tool bars it
// arranges.
void TfrmMain::FormCreate()
{
    // Assigns a freshly initialised state, so nothing from an earlier main window in the same
    // process is carried over.
    ReportProgramState() = {};
    LoadOptions();
    // Backups a crashed run left behind (its process is gone) are stale.
    SweepDeleteBackups();
    InitPrintOption();
    LoadRecentFiles();
    setWindowTitle(krApplicationTitle());
    FImgMain = new TkrImageList(QSize(16, 16), this);
    FImgMain->LoadDefaults();
    FImgButton = new TkrImageList(QSize(20, 20), this);
    // The larger list is filled from the smaller one, so LoadDefaults has to come first.
    FImgButton->Assign(*FImgMain);
    TkrImageList::SetProgramLists(FImgMain, FImgButton);
    setWindowIcon(FImgMain->Icon(imgProgram));
    // Holds until a model window is activated; WindowActivated then replaces it by that model's
    // database type.
    FReserveWordType = gOption.DatabaseType;
    FHelp = new THTMLHelp(this);
    FHelp->setObjectName(QStringLiteral("hlpMain"));
    CreateActions();
    CreateMenus();
    CreateToolBars();
    // Sets the pictures of five actions and so must follow CreateActions. IDEF1X is also the
    // notation that CreateMenus ticks at the start.
    SetRelationImages(etIDEF1X);
    InstallConnectionStatus(this);
    InstallLogonCommands(this);
    statusBar()->setObjectName(QStringLiteral("stsMain"));
    LoadLayout();
    RefreshRecentMenu();
    // A report folder without definitions gets the shipped ones; a file that
    // could not be copied is named once the window shows.
    const QString installFailure = ReportInstallFailureText(InstallDefaultReports(gOption.ReportFolder));
    // A message box opened right here would run its own event loop inside the constructor. The
    // zero timer puts it off until the program's event loop runs.
    if (!installFailure.isEmpty())
        QTimer::singleShot(0, this, [installFailure] { MsgBox(installFailure, MB_OK | MB_ICONWARNING); });
    // The proposed output folder of a fresh data folder exists, as after an
    // installation; one the user chose is left alone.
    if (gOption.ERDFolder == DefaultOptions().ERDFolder)
        QDir().mkpath(gOption.ERDFolder);
    // Comes after the default reports have been installed, so that a first start already lists
    // them.
    GetPrintMenu();
    SetHomePage(FHomePageMenu, [this](const QString &name) { return FActions.value(name); });
    SettleExcelExtension();
    ApplyMenuBarStyle(menuBar());
    // CreateMenus adds this item as its last step; the lookup would find nothing before that.
    QAction *info = menuBar()->findChild<QAction *>(QStringLiteral("mnuKrInfo"));
    TkrNewsInfo::Hooks hooks;
    hooks.SetMark = [info](bool on) { info->setIcon(on ? MainImage(imgNewMark) : QIcon()); };
    hooks.OpenPage = [](const QString &url) { QDesktopServices::openUrl(QUrl(url)); };
    // NewsProbe is looked at on each call, so one set after the window was built still takes
    // effect.
    hooks.IsConnected = [] { return NewsProbe ? NewsProbe() : IsInternetConnected(); };
    FNews = new TkrNewsInfo(std::move(hooks));
    connect(info, &QAction::triggered, this, [this] { FNews->mnuKrInfoClick(); });
    statusBar()->showMessage(QString());
    // SaveLayout stores the window state but not the bounds, so the size of the unmaximised window
    // begins from this value.
    resize(1024, 768);
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The clipboard is examined when it changes and the result kept in a flag, because
    // UpdateActions asks for it five times a second and reading another program's clipboard can be
    // slow. An empty text counts as no text.
    auto followClipboard = [this, clipboard] {
        const QMimeData *data = clipboard->mimeData();
        FClipboardHasText = data && data->hasText() && !data->text().isEmpty();
    };
    connect(clipboard, &QClipboard::dataChanged, this, followClipboard);
    // Picks up text that was on the clipboard before the program started, for which no change
    // signal comes.
    followClipboard();
    // Gives the commands their right state at once instead of at the first tick of the timer.
    UpdateActions();
}

// Makes one action from its table row and files it twice: by name in FActions and with its
// enabling rule in FRules. It has no handler yet, so it stays disabled until SetCommand registers
// one.
QAction *TfrmMain::AddAction(const TkrActionDef &def)
{
    auto *a = new QAction(QString::fromUtf16(def.Caption), this);
    const QString name = QString::fromLatin1(def.Name);
    a->setObjectName(name);
    // An empty string in the table means no key. CreateActions may replace the key later by the
    // one stored in the options.
    if (*def.Shortcut)
        a->setShortcut(QKeySequence(QString::fromLatin1(def.Shortcut)));
    const QString hint = QString::fromUtf16(def.Hint);
    // The part before the first bar is the tool tip and the rest the status text, so
    // "開く|既存のモデルを開きます。" shows "開く" as the tip. A hint without a bar, such as "元に戻す", serves as
    // both.
    a->setToolTip(hint.section(u'|', 0, 0));
    a->setStatusTip(hint.contains(u'|') ? hint.section(u'|', 1) : hint);
    SetActionImage(a, def.ImageIndex);
    FActions.insert(name, a);
    FRules.insert(a, def.Rule);
    // Bound to the name and not to a handler, so that SetCommand can add or replace the handler
    // after the action was made.
    connect(a, &QAction::triggered, this, [this, name] { RunCommand(name); });
    return a;
}

// Actions come first, because the tool loop and the shortcut loop below find them by name. The
// stored shortcuts are applied last and so win over those of the table.
void TfrmMain::CreateActions()
{
    for (const TkrActionDef &def : kMainActions)
        AddAction(def);
    // The commands this window carries out itself; the others wait for
    // their windows (SetCommand) and stay disabled until then.
    SetCommand(QStringLiteral("actFileNew"), [this] {
        NewModel();
        // Without an argument this gives the tool that is ticked now to the new window's canvas.
        actDiagramExecute();
    });
    SetCommand(QStringLiteral("actFileOpen"), [this] {
        const QString file = OpenDialog();
        if (file.isEmpty())
            return;
        // An untouched empty model makes room for the loaded one. This waits until a file has been
        // chosen, so a cancelled dialog leaves that model alone.
        CloseEmptyActiveWindow();
        try {
            LoadFile(file);
        } catch (...) {
            // The folder is remembered for a failed file too, so the next dialog opens there. The
            // exception then goes on to RunCommand.
            gOption.ERDFolder = FolderOf(file);
            throw;
        }
        gOption.ERDFolder = FolderOf(file);
        actDiagramExecute();
    });
    SetCommand(QStringLiteral("actFileSave"), [this] {
        if (TfrmERD *w = GetActiveWindow())
            SaveWindow(w);
    });
    SetCommand(QStringLiteral("actFileSaveAs"), [this] {
        if (TfrmERD *w = GetActiveWindow())
            SaveFile(w);
    });
    // Goes through closeEvent, so modified models are asked about here as they are with the
    // window's close button.
    SetCommand(QStringLiteral("actFileExit"), [this] { close(); });
    // The editor of the first selected figure, as a double click opens it.
    SetCommand(QStringLiteral("actEditOpen"), [this] {
        TfrmERD *w = GetActiveWindow();
        TkrModelView *page = w ? w->ActivePage() : nullptr;
        if (page && page->Selection().Count() > 0)
            w->ModelChildDblClick(page, page->Selection().GetItem(0));
    });
    const struct
    {
        const char *name;
        TkrEditCommand cmd;
    } edits[] = {{"actEditUndo", TkrEditCommand::Undo},
                 {"actEditRedo", TkrEditCommand::Redo},
                 {"actEditCut", TkrEditCommand::Cut},
                 {"actEditCopy", TkrEditCommand::Copy},
                 {"actEditPaste", TkrEditCommand::Paste},
                 {"actEditDelete", TkrEditCommand::Clear},
                 {"actEditSelectAll", TkrEditCommand::SelectAll}};
    // The command is copied into the handler, as the loop variable is gone by the time the handler
    // runs.
    for (const auto &e : edits)
        SetCommand(QString::fromLatin1(e.name), [this, c = e.cmd] { EditCommand(int(c)); });
    // Speaks to the canvas directly and not through EditCommand, so the restore reaches the model
    // even while a text editor has the focus.
    SetCommand(QStringLiteral("actEditDelPaste"), [this] {
        if (TfrmERD *w = GetActiveWindow())
            if (TkrModelViewWidget *c = w->ActiveCanvas()) {
                c->setFocus();
                c->EditCommand(TkrEditCommand::Restore);
            }
    });
    SetCommand(QStringLiteral("actWindowCascade"), [this] { FMdi->cascadeSubWindows(); });
    SetCommand(QStringLiteral("actWindowTileH"), [this] {
        // One above the other, full width.
        const QList<QMdiSubWindow *> list = FMdi->subWindowList();
        // No windows would mean a division by zero. The integer division may leave a small strip
        // free: 500 pixels for 3 windows give 166 each, with 2 left at the bottom.
        const int h = list.isEmpty() ? 0 : FMdi->viewport()->height() / int(list.size());
        for (int i = 0; i < list.size(); ++i) {
            // Leaves a maximised or minimised state first, so that the geometry set next is that
            // of a normal window.
            list[i]->showNormal();
            list[i]->setGeometry(0, i * h, FMdi->viewport()->width(), h);
        }
    });
    SetCommand(QStringLiteral("actWindowTileV"), [this] {
        const QList<QMdiSubWindow *> list = FMdi->subWindowList();
        // The same split along the width: 900 pixels for 4 windows give columns of 225, starting
        // at 0, 225, 450 and 675.
        const int w = list.isEmpty() ? 0 : FMdi->viewport()->width() / int(list.size());
        for (int i = 0; i < list.size(); ++i) {
            list[i]->showNormal();
            list[i]->setGeometry(i * w, 0, w, FMdi->viewport()->height());
        }
    });
    SetCommand(QStringLiteral("actWindowMinimizeAll"), [this] {
        const QList<QMdiSubWindow *> list = FMdi->subWindowList();
        // Runs backwards with a signed index, so an empty list starts at -1 and the loop does not
        // run.
        for (qsizetype i = list.size() - 1; i >= 0; --i)
            list[i]->showMinimized();
    });
    // The empty handler marks the command as carried out, since UpdateActions disables every name
    // without one. CreateMenus hides its menu item.
    SetCommand(QStringLiteral("actWindowArrange"), [] {});
    // The command only carries the report menu, which it stands for.
    SetCommand(QStringLiteral("actReportOutput"), [] {});
    SetCommand(QStringLiteral("actEditOpen"), [this] {
        TfrmERD *w = GetActiveWindow();
        TkrModelView *page = w ? w->ActivePage() : nullptr;
        if (page && page->Selection().Count() > 0)
            w->ModelChildDblClick(page, page->Selection().GetItem(0));
    });
    SetCommand(QStringLiteral("actHelpContents"), [] { ShowHelpContents(); });
    SetCommand(QStringLiteral("actAbort"), [] { ShowVersionInfo(); });
    for (const TkrHomePage &p : HomePages())
        SetCommand(QString::fromLatin1(p.Action), [name = QString::fromLatin1(p.Action)] { OpenHomePage(name); });
    SetCommand(QStringLiteral("actWindowClose"), [this] {
        // The child window has WA_DeleteOnClose set, so a close that is accepted also destroys the
        // model window inside it.
        if (QMdiSubWindow *w = FMdi->currentSubWindow())
            w->close();
    });

    // The group unticks the former tool when another is ticked, so actDiagramExecute can ask it
    // for the one current tool.
    FTools = new QActionGroup(this);
    FTools->setExclusive(true);
    for (const auto &t : kTools) {
        QAction *a = FActions.value(QString::fromLatin1(t.Name));
        a->setCheckable(true);
        FTools->addAction(a);
        SetCommand(QString::fromLatin1(t.Name), [this, a] { actDiagramExecute(a); });
    }
    // Done once the group is filled, so that a tool is ticked from the start. setChecked does not
    // emit triggered, so no handler runs here.
    FActions.value(QStringLiteral("actDiagramArrow"))->setChecked(true);
    SetCommand(QStringLiteral("actZoomUp"), [this] { actZoomUpExecute(); });
    SetCommand(QStringLiteral("actZoomDown"), [this] { actZoomDownExecute(); });
    SetCommand(QStringLiteral("actZoomNormal"), [this] { actZoomNormalExecute(); });
    SetCommand(QStringLiteral("actZoomAjust"), [this] { actZoomAjustExecute(); });
    SetCommand(QStringLiteral("actChangeModelType"), [this] { actChangeModelTypeExecute(); });
    SetCommand(QStringLiteral("actOption"), [this] { TfrmOption::ShowWindow(this); });
    // This action stands in none of the menus and tool bars built here. Adding it to the window
    // itself is what makes its shortcut work.
    addAction(FActions.value(QStringLiteral("actChangeModelType")));
    CreateDiagramCommands();
    InstallForwardCommands(this);
    InstallListCommands(this);
    InstallDomainCommands(this);
    InstallViewCommands(this);
    InstallReverseCommands(this);
    InstallModelCommands(this);
    InstallReportCommands(this);
    InstallCompareCommands(this);
    InstallDataGenCommands(this);
    InstallDBSizeCommands(this);
    InstallMigrateCommands(this);
    InstallInsertCommands(this);
    // The keys chosen in the options dialog and stored replace the built-in ones.
    for (int i = 0; i < kShortcutCount; ++i)
        if (QAction *a = FActions.value(QString::fromLatin1(kShortcutDefs[i].actionName)))
            a->setShortcut(gOption.Shortcuts[i]);
}

// Null when no model window is active or when that window has no active page, so every caller has
// to test the result.
TkrModelView *TfrmMain::ActiveView() const
{
    TfrmERD *w = GetActiveWindow();
    return w ? w->ActivePage() : nullptr;
}

namespace {

// Runs the preview modally in the main window's place: with its bounds and
// state, the main window hidden meanwhile.
int ExecInPlaceOf(QWidget *main, QDialog &form)
{
    form.setGeometry(main->geometry());
    form.setWindowState(main->windowState());
    // Remembered so that a main window which was hidden before the call is not shown by it.
    const bool shown = main->isVisible();
    main->hide();
    // A guard and not a plain call after exec, so that the main window also comes back when the
    // form throws.
    const auto showAgain = qScopeGuard([main, shown] {
        if (shown)
            main->show();
    });
    return form.exec();
}

// Sends the print dialog's jobs to the installed printer, or without one
// to the PDF file the user names (none: nothing is printed).
void PrintJobs(const std::function<QList<TkrPdfJob>()> &jobs)
{
    const bool printer = KrPrinter().HasPrinter();
    // The file name is asked before the jobs are built, so a cancelled dialog costs no work. With
    // a printer the name stays empty and is not used.
    const QString file = printer ? QString() : TfrmMain::PdfDialog();
    if (!printer && file.isEmpty())
        return;
    // The caller passes a function instead of a finished list; the pages are turned into jobs
    // here, once the destination is settled.
    const QList<TkrPdfJob> all = jobs();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors form a stack in Qt, so each one set must be taken off again, also when
    // printing throws.
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    if (printer)
        PrintToPrinter(all);
    else
        PrintToPdf(all, file);
}

// File name, title and author belong to the model, while ModelName is the caption of the single
// page. The context is therefore made anew for each page printed.
TkrPrintContext PrintContextOf(const TkrModel &doc, const TkrModelView &page)
{
    TkrPrintContext ctx;
    ctx.FileName = doc.FileName();
    ctx.Title = doc.Instance()->Title();
    ctx.Author = doc.Instance()->Author();
    ctx.ModelName = page.Caption();
    return ctx;
}

// The print dialog and the preview hand over to each other ("プレビュー",
// "印刷(&P)") with the chosen pages, until one of them ends without doing so.
// Each shows the pages the other recorded when they fit, instead of
// recording them again.
void PrintOrPreview(QWidget *parent, TfrmERD &w, bool preview)
{
    // Empty in the first round, when neither window has handed over a choice of pages yet.
    QList<int> pages;
    TkrRecordingPtr recorded;
    // A run might go like this: the preview ends accepted, preview turns false, and the next round
    // opens the print dialog with the pages taken over. "Preview" chosen there sets the flag back
    // and the loop goes round again. Cancelling either window, or printing, ends it.
    for (;;) {
        // Fetched in each round, so that a change of the active page made meanwhile is picked up.
        TkrModelView *v = w.ActivePage();
        if (!v)
            return;
        if (preview) {
            TfrmPreview form(w.Model(), v, PrintContextOf(*w.Model(), *v), pages, parent, recorded);
            if (ExecInPlaceOf(parent, form) != QDialog::Accepted)
                return;
            // A sub-model chosen in the preview drops the page list.
            pages = form.SelectPages();
            // Kept outside the loop, because the form that made the recording is destroyed at the
            // end of this round.
            recorded = form.Recording();
            preview = false;
            continue;
        }
        TfrmPrint form(w.Model(), v, pages, parent, recorded);
        form.exec();
        recorded = form.Recording();
        // Ends a dialog closed without a choice before last() below is reached, since last() needs
        // a list that is not empty.
        if (form.Result() == TfrmPrint::Outcome::None)
            return;
        // The printer returns to the last printed page's paper however the print ends.
        const auto restorePrinter =
            qScopeGuard([last = form.PrintViews().last()] { RestorePrinterFor(*last); });
        // The context function is called for each page, as a print can cover several pages with
        // captions of their own.
        if (form.Result() == TfrmPrint::Outcome::Print)
            PrintJobs([&] {
                return form.PdfJobs(
                    [&](const TkrModelView &page) { return PrintContextOf(*w.Model(), page); });
            });
        // Printing ends the exchange here; only the way to the preview continues the loop.
        if (form.Result() != TfrmPrint::Outcome::Preview)
            return;
        pages = form.PrintPages();
        preview = true;
    }
}

} // namespace

// Registers the handlers for layout, display, table editors, history, printing and image copy.
// They keep no window or page of their own but ask for the active one when they run.
void TfrmMain::CreateDiagramCommands()
{
    // Each command works on the active page; none ends silently.
    auto onView = [this](const char *name, std::function<void(TkrModelView *)> fn) {
        // The active page is looked up when the command runs, not when it is registered, because
        // the user may have changed windows in between. Without a page nothing happens.
        SetCommand(QString::fromLatin1(name), [this, fn = std::move(fn)] {
            if (TkrModelView *v = ActiveView())
                fn(v);
        });
    };
    const struct
    {
        const char *name;
        TkrAlignKind kind;
    } aligns[] = {{"actAlignLeft", TkrAlignKind::Left},       {"actAlignRight", TkrAlignKind::Right},
                  {"actAlignHCenter", TkrAlignKind::HCenter}, {"actAlignTop", TkrAlignKind::Top},
                  {"actAlignBottom", TkrAlignKind::Bottom},   {"actAlignVCenter", TkrAlignKind::VCenter}};
    for (const auto &a : aligns)
        onView(a.name, [k = a.kind](TkrModelView *v) { AlignFigures(v, k); });
    onView("actIntervalHorz", [](TkrModelView *v) { SpaceFiguresEvenly(v, true); });
    onView("actIntervalVert", [](TkrModelView *v) { SpaceFiguresEvenly(v, false); });
    onView("actCalcSize", [](TkrModelView *v) { FitFigureSizes(v); });
    // A false result means that nothing could be arranged under the model's grid setting; the
    // message asks the user to switch that setting off.
    onView("actAlignAllEntities", [](TkrModelView *v) {
        if (!ArrangeAllBoxes(v))
            MsgBox(QStringLiteral("モデルのプロパティ「グリッドに合わせる」をOFFにしてください。"),
                   MB_OK | MB_ICONEXCLAMATION);
    });
    const struct
    {
        const char *name;
        TkrZOrderKind kind;
    } orders[] = {{"actZOrderFrontAll", TkrZOrderKind::FrontAll},
                  {"actZOrderFront", TkrZOrderKind::Front},
                  {"actZOrderBack", TkrZOrderKind::Back},
                  {"actZOrderBackAll", TkrZOrderKind::BackAll}};
    for (const auto &o : orders)
        onView(o.name, [k = o.kind](TkrModelView *v) { MoveDrawingOrder(v, k); });

    const struct
    {
        // Each show type has two commands: name applies it to the selected figures, attrName to
        // the selected attributes.
        const char *name, *attrName;
        TkrShowType value;
    } shows[] = {{"actShowAll", "actShowAllAttr", stAll},
                 {"actShowLogical", "actShowLogicalAttr", stLogical},
                 {"actShowPhysical", "actShowPhysicalAttr", stPhysical}};
    for (const auto &t : shows) {
        onView(t.name, [v = t.value](TkrModelView *page) {
            SetSelectionShowType(page, v);
            page->Repaint();
        });
        onView(t.attrName, [v = t.value](TkrModelView *page) {
            // The rule of this command makes the same test, but the enabled state is refreshed by
            // a timer and may be out of date when the command arrives.
            if (!CanSetAttrShowType(page))
                return;
            SetSelectedAttrShowType(page, v);
            page->Repaint();
        });
    }

    onView("actColorChange", [this](TkrModelView *v) {
        if (v->Selection().Count() > 0)
            TfrmStyleSelect::ShowWindow(v, this);
    });
    onView("actColorBack", [this](TkrModelView *v) {
        // The logical and the physical view each have a background colour, and the one shown now
        // is offered as the starting value.
        const TColor now = v->ModelType() == mtLogical ? v->LColor() : v->PColor();
        const QColor chosen = ColorDialog(ColorToQColor(now));
        // TColor holds red in the lowest byte, then green, then blue. Red 255, green 128 and blue
        // 0 give 255 + 128 * 256 = 33023.
        if (chosen.isValid())
            ChangeBackColor(*v, TColor(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16)));
    });
    // Works with or without a model. With one, its own table is passed; without one, a null
    // pointer takes its place. The data type, date table and mapping commands below do the same
    // and take the database type from the options when there is no model.
    SetCommand(QStringLiteral("actNameTable"), [this] {
        TfrmERD *w = GetActiveWindow();
        TfrmNameTable::ShowWindow(w ? &w->Model()->Instance()->NameTable() : nullptr, w, this);
    });
    SetCommand(QStringLiteral("actDataMap"), [this] {
        TfrmERD *w = GetActiveWindow();
        TfrmDataMapping::ShowWindow(w ? &w->Model()->Instance()->DataMap() : nullptr,
                                    w ? w->Model()->Instance()->DBOption.DBType : gOption.DatabaseType, w, this);
        // A conversion may have changed what the figures show. Modified is also true for edits
        // made before the command, which costs at most an extra repaint.
        if (w && w->Model()->Modified())
            if (TkrModelView *v = w->ActivePage())
                v->Repaint();
    });
    SetCommand(QStringLiteral("actTypeTable"), [this] {
        TfrmERD *w = GetActiveWindow();
        TfrmTypeTable::ShowWindow(w ? &w->Model()->Instance()->TypeTable() : nullptr,
                                  w ? w->Model()->Instance()->DBOption.DBType : gOption.DatabaseType, this);
    });
    SetCommand(QStringLiteral("actDateTable"), [this] {
        TfrmERD *w = GetActiveWindow();
        TfrmDateTable::ShowWindow(w ? &w->Model()->Instance()->DateTable() : nullptr,
                                  w ? w->Model()->Instance()->DBOption.DBType : gOption.DatabaseType, this);
    });
    SetCommand(QStringLiteral("actDefaultDateMap"), [this] {
        TfrmERD *w = GetActiveWindow();
        TfrmDefaultDateMapping::ShowWindow(w ? &w->Model()->Instance()->DefaultDateMap() : nullptr,
                                           w ? w->Model()->Instance()->DBOption.DBType : gOption.DatabaseType, w,
                                           this);
        // Repaints for the same reason as the data type mapping above.
        if (w && w->Model()->Modified())
            if (TkrModelView *v = w->ActivePage())
                v->Repaint();
    });
    SetCommand(QStringLiteral("actBaseStyle"), [this] {
        TfrmERD *w = GetActiveWindow();
        TfrmStyleBase::ShowWindow(w ? w->Model() : nullptr, this);
    });
    SetCommand(QStringLiteral("actEditorOption"),
               [this] { TfrmEditorOption::ShowWindow(gOption.Editor, this); });
    SetCommand(QStringLiteral("actModelDefault"), [this] {
        if (TfrmERD *w = GetActiveWindow())
            TfrmDefault::ShowWindow(w, nullptr);
    });
    SetCommand(QStringLiteral("actModelRule"), [this] {
        if (TfrmERD *w = GetActiveWindow())
            TfrmRule::ShowWindow(w, nullptr);
    });
    SetCommand(QStringLiteral("actModelCode"), [this] {
        if (TfrmERD *w = GetActiveWindow())
            TfrmCodeDefineList::ShowWindow(w, nullptr);
    });

    SetCommand(QStringLiteral("actHistory"), [this] {
        TfrmERD *w = GetActiveWindow();
        // A model that has not been saved yet has no file and so no history. The History rule
        // tests the same, but its result may be up to one timer tick old.
        if (!w || w->Model()->FileName().isEmpty())
            return;
        TkrModel *doc = w->Model();
        TkrHistoryHost host;
        host.FileName = doc->FileName();
        host.IsModified = [doc] { return doc->Modified(); };
        // A roll-back reloads the model from the generation and keeps the file.
        host.RollBack = [this](const QString &path) { LoadDelFile(path, false); };
        TfrmHistory::ShowWindow(host, this);
    });
    SetCommand(QStringLiteral("actFilePreview"), [this] {
        if (TfrmERD *w = GetActiveWindow())
            PrintOrPreview(this, *w, true);
    });
    SetCommand(QStringLiteral("actFilePrint"), [this] {
        if (TfrmERD *w = GetActiveWindow())
            PrintOrPreview(this, *w, false);
    });
    SetCommand(QStringLiteral("actEditCopyImage"), [this] {
        TfrmERD *w = GetActiveWindow();
        if (TkrModelViewWidget *c = w ? w->ActiveCanvas() : nullptr)
            TfrmCopyImage::ShowWindow(c, this);
    });
}

void TfrmMain::ChangeRelationShowType()
{
    // The leading :: selects the free function; the bare name would find this member, which takes
    // no argument. The change is made on the model instance, not on one page.
    if (TfrmERD *w = GetActiveWindow())
        ::ChangeRelationShowType(w->Model()->Instance());
}

// Menu items with a caption of their own: the command keeps its caption
// (tool bars and tips show it), the item shows this one.
const struct
{
    // Name of the command as it appears in the lists of CreateMenus; where it matches,
    // CaptionedItem supplies a substitute item.
    const char *Action;
    // Object name of the substitute item, which differs from that of the command.
    const char *Item;
    const char16_t *Caption;
} kItemCaptions[] = {
    {"actModelCode", "mnuModelCode", u"コード定義リスト(&K)"},
    {"actModelDBMapping", "mnuModelDBMapping", u"DBマッピングリスト(&M)"},
    {"actDataMigrate", "mnuDataMigrate", u"データ移行"},
    {"actBaseStyle", "mnuBaseStyle", u"基本色・フォントの設定(&B)"},
};

// An item standing for a command under another caption: it runs the command
// and follows its enabled state, visibility, hint and shortcut text.
static QAction *CaptionedItem(QAction *command, const char *name, const QString &caption, QMenu *menu)
{
    // The menu owns the item, while the command stays with the main window. Both exist side by
    // side because one QAction can have only one text.
    auto *item = new QAction(caption, menu);
    item->setObjectName(QString::fromLatin1(name));
    // Records which command the item stands for, so that the command can be found from the item.
    item->setProperty("krCommand", command->objectName());
    QObject::connect(item, &QAction::triggered, command, &QAction::trigger);
    // Copies each property that the item has to share. The caption is held by the lambda itself,
    // so changes of the command's own text do not reach the item.
    auto follow = [item, command, caption] {
        item->setEnabled(command->isEnabled());
        item->setVisible(command->isVisible());
        item->setStatusTip(command->statusTip());
        item->setIcon(command->icon());
        // Shown beside the caption; the command itself answers the key.
        const QString keys = command->shortcut().toString(QKeySequence::NativeText);
        // Qt shows the part of a menu text after a tab in the shortcut column. The item gets no
        // shortcut of its own, so the key is not claimed twice.
        item->setText(keys.isEmpty() ? caption : caption + u'\t' + keys);
    };
    // The item is the context object, so the connection ends when the item is deleted.
    QObject::connect(command, &QAction::changed, item, follow);
    // changed() reports later changes only, so the present state is copied once by hand.
    follow();
    return item;
}

void TfrmMain::CreateMenus()
{
    // Turns a list of names into menu entries: "-" gives a separator, any other name must be an
    // action registered in FActions. Most commands are placed themselves, so menu and tool bar
    // share a single QAction and its state.
    auto add = [this](QMenu *menu, const QStringList &names) {
        for (const QString &n : names) {
            if (n == u"-") {
                menu->addSeparator();
                continue;
            }
            QAction *command = FActions.value(n);
            QAction *item = command;
            for (const auto &c : kItemCaptions)
                if (n == QLatin1String(c.Action))
                    item = CaptionedItem(command, c.Item, QString::fromUtf16(c.Caption), menu);
            menu->addAction(item);
        }
    };
    QMenu *file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    file->setObjectName(QStringLiteral("mnuFile"));
    add(file, {u"actFileNew"_qs, u"actFileOpen"_qs, u"actScriptReverse"_qs, u"actExcelReverse"_qs,
               u"actFileSave"_qs, u"actFileSaveAs"_qs, u"actHistory"_qs, u"-"_qs, u"actFilePrint"_qs,
               u"actFilePreview"_qs});
    {
        // The report definitions, under the command's caption and picture.
        QAction *command = FActions.value(QStringLiteral("actReportOutput"));
        FReportMenu = file->addMenu(command->icon(), command->text());
        FReportMenu->setObjectName(QStringLiteral("mnuReport"));
        // The submenu's own action stands in the file menu in place of the command, so its name
        // and properties are set here.
        QAction *item = FReportMenu->menuAction();
        item->setObjectName(QStringLiteral("mnuReport"));
        item->setProperty("krCommand", command->objectName());
        // The submenu's action is a separate object, so the enabled state that UpdateActions sets
        // on the command has to be copied over.
        connect(command, &QAction::changed, item, [item, command] { item->setEnabled(command->isEnabled()); });
    }
    file->addSeparator();
    // Ten fixed slots whose texts and visibility RefreshRecentMenu sets. The text is the file name
    // itself, which the handler reads back.
    for (int i = 0; i < 10; ++i) {
        FRecent[i] = file->addAction(QString());
        FRecent[i]->setObjectName(QStringLiteral("mnuUseFile%1").arg(i));
        connect(FRecent[i], &QAction::triggered, this, [this, i] {
            // Taken as a copy before loading, because a successful LoadFile rewrites the texts of
            // these items.
            const QString name = FRecent[i]->text();
            CloseEmptyActiveWindow();
            LoadFile(name);
            actDiagramExecute();
        });
    }
    FRecentSeparator = file->addSeparator();
    FRecentSeparator->setObjectName(QStringLiteral("mnuFB3"));
    add(file, {u"actFileExit"_qs});

    QMenu *edit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
    add(edit, {u"actEditOpen"_qs, u"-"_qs, u"actEditUndo"_qs, u"actEditRedo"_qs, u"-"_qs, u"actEditCut"_qs,
               u"actEditCopy"_qs, u"actEditPaste"_qs, u"actEditDelete"_qs, u"actEditDelPaste"_qs,
               u"actEditSelectAll"_qs, u"-"_qs, u"actEditCopyImage"_qs});

    QMenu *view = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    view->setObjectName(QStringLiteral("mnuView"));
    // The marks in this menu are not kept up to date all the time but are set from the page
    // whenever the menu opens.
    connect(view, &QMenu::aboutToShow, this, &TfrmMain::mnuViewClick);
    // Radio items that tick themselves; the menu sets them from the page when it opens.
    auto radio = [this](QMenu *menu, QActionGroup *group, const char *name, const char16_t *caption,
                        const char16_t *hint) {
        QAction *a = menu->addAction(QString::fromUtf16(caption));
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        group->addAction(a);
        const QString h = QString::fromUtf16(hint);
        if (!h.isEmpty()) {
            a->setToolTip(h.section(u'|', 0, 0));
            // The last part of the hint: a hint without a bar gives its whole text here, so tip
            // and status text are then the same.
            a->setStatusTip(h.section(u'|', -1));
        }
        return a;
    };
    auto *modelTypes = new QActionGroup(this);
    FShowLogical =
        radio(view, modelTypes, "mnuShowLogical", u"論理モデル(&L)", u"論理モデル|論理モデルを表示します。");
    FShowPhysical =
        radio(view, modelTypes, "mnuShowPhysical", u"物理モデル(&P)", u"物理モデル|物理モデルを表示します。");
    // Marks the starting choice without running a handler, as setChecked emits toggled but not
    // triggered.
    FShowLogical->setChecked(true);
    for (QAction *a : {FShowLogical, FShowPhysical})
        connect(a, &QAction::triggered, this, &TfrmMain::mnuModelTypeClick);
    view->addSeparator();
    QMenu *erd = view->addMenu(QStringLiteral("表記法(&E)"));
    erd->setObjectName(QStringLiteral("mnuERDType"));
    auto *notations = new QActionGroup(this);
    FERDIDEF1X = radio(erd, notations, "mnuERDIDEF1X", u"I&DEF1X 表記", u"");
    FERDIE = radio(erd, notations, "mnuERDIE", u"I&E 表記", u"");
    FERDIDEF1X->setChecked(true);
    for (QAction *a : {FERDIDEF1X, FERDIE})
        connect(a, &QAction::triggered, this, &TfrmMain::mnuERDClick);
    QMenu *level = view->addMenu(QStringLiteral("表示レベル(&V)"));
    level->setObjectName(QStringLiteral("mnuShowLevel"));
    auto *levels = new QActionGroup(this);
    const struct
    {
        const char *name;
        const char16_t *caption;
    } levelItems[] = {{"mnuShowEntity", u"エンティティレベル(&E)"},
                      {"mnuShowKey", u"主キーレベル(&K)"},
                      {"mnuShowDefine", u"定義レベル(&D)"},
                      {"mnuShowDataType", u"定義レベル・データ型表示(&C)"},
                      {"mnuShowKey_FK", u"主キー＆FKレベル(&F)"}};
    for (const auto &l : levelItems) {
        QAction *a = level->addAction(QString::fromUtf16(l.caption));
        a->setObjectName(QString::fromLatin1(l.name));
        a->setCheckable(true);
        levels->addAction(a);
        // The position in the list is the show level: the first item becomes 0, the fifth 4. The
        // rows of levelItems must therefore keep the order of the TkrShowLevel values, by which
        // mnuViewClick also indexes FShowLevels.
        const auto value = TkrShowLevel(FShowLevels.size());
        connect(a, &QAction::triggered, this, [this, value] {
            if (TkrModelView *v = ActiveView())
                ChangeShowLevel(*v, value);
        });
        FShowLevels << a;
    }
    FShowLevels[slDefine]->setChecked(true);
    // The toggles flip the page's flag whatever their mark says; the mark is
    // set when the menu opens.
    auto toggle = [this](QMenu *menu, const char *name, const char16_t *caption, const char16_t *hint,
                         TkrDisplayToggle which) {
        QAction *a = menu->addAction(QString::fromUtf16(caption));
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        a->setStatusTip(QString::fromUtf16(hint).section(u'|', -1));
        // Lets mnuViewClick find the flag belonging to each item when it sets the marks.
        FToggles.insert(a, int(which));
        connect(a, &QAction::triggered, this, [this, which] {
            if (TkrModelView *v = ActiveView())
                ToggleDisplay(*v, which);
        });
    };
    QMenu *rel = view->addMenu(QStringLiteral("リレーションシップ表示(&R)"));
    toggle(rel, "mnuShowCardinality", u"カーディナリティの表示(&C)", u"カーディナリティの表示",
           TkrDisplayToggle::Cardinality);
    toggle(rel, "mnuShowVerb", u"動詞句の表示(&V)", u"動詞句の表示", TkrDisplayToggle::Verb);
    toggle(rel, "mnuShowViewRelation", u"ビューリレーションシップの表示(&W)", u"",
           TkrDisplayToggle::ViewRelation);
    toggle(view, "mnuShowShadow", u"影表示(&S)", u"影表示|エンティティ・ビューに陰影をつけます。",
           TkrDisplayToggle::Shadow);
    toggle(view, "mnuShowPage", u"用紙枠の表示(&A)", u"用紙枠の表示", TkrDisplayToggle::Page);
    toggle(view, "mnuShowGrid", u"グリッド表示(&G)", u"グリッド表示", TkrDisplayToggle::Grid);
    toggle(view, "mnuAjustGrid", u"グリッドに合わせる(&J)", u"グリッドに合わせる",
           TkrDisplayToggle::AjustGrid);
    QMenu *zoom = view->addMenu(QStringLiteral("ズーム(&Z)"));
    add(zoom, {u"actZoomUp"_qs, u"actZoomDown"_qs, u"actZoomNormal"_qs, u"actZoomAjust"_qs});
    view->addSeparator();
    add(view->addMenu(QStringLiteral("順序(&O)")),
        {u"actZOrderFrontAll"_qs, u"actZOrderFront"_qs, u"actZOrderBack"_qs, u"actZOrderBackAll"_qs});
    add(view->addMenu(QStringLiteral("オブジェクトの整列(&A)")),
        {u"actAlignLeft"_qs, u"actAlignHCenter"_qs, u"actAlignRight"_qs, u"-"_qs, u"actAlignTop"_qs,
         u"actAlignVCenter"_qs, u"actAlignBottom"_qs, u"-"_qs, u"actIntervalHorz"_qs, u"actIntervalVert"_qs,
         u"-"_qs, u"actAlignAllEntities"_qs});
    QMenu *showModel = view->addMenu(QStringLiteral("対象モデルの変更(&M)"));
    showModel->setObjectName(QStringLiteral("mnuShowModel"));
    add(showModel, {u"actShowAll"_qs, u"actShowLogical"_qs, u"actShowPhysical"_qs});
    QMenu *showAttr = view->addMenu(QStringLiteral("対象モデルの変更(属性)(&N)"));
    showAttr->setObjectName(QStringLiteral("mnuShowModelAttr"));
    add(showAttr, {u"actShowAllAttr"_qs, u"actShowLogicalAttr"_qs, u"actShowPhysicalAttr"_qs});
    add(view, {u"actCalcSize"_qs, u"actColorChange"_qs, u"actColorBack"_qs, u"-"_qs});
    QMenu *bars = view->addMenu(QStringLiteral("ツールバー(&T)"));
    bars->setObjectName(QStringLiteral("mnuToolBar"));
    const struct
    {
        const char *name, *bar;
        const char16_t *caption;
    } barItems[] = {{"mnuToolBarFile", "pnlFile", u"ファイル(&F)"},
                    {"mnuToolBarEdit", "pnlEdit", u"編集(&E)"},
                    {"mnuToolBarZoom", "pnlZoom", u"ズーム(&Z)"},
                    {"mnuToolBarShowModel", "pnlShowModel", u"表示モデル(&S)"},
                    {"mnuToolBarDB", "pnlDB", u"データベース(&D)"},
                    {"mnuToolBarAlign", "pnlAlign", u"整列(&A)"},
                    {"mnuToolBarDiagram", "pnlDiagram", u"ダイアグラムツール(&T)"},
                    {"mnuToolBarModelObject", "pnlModelObject", u"モデルオブジェクト(&M)"}};
    for (const auto &b : barItems) {
        QAction *a = bars->addAction(QString::fromUtf16(b.caption));
        a->setObjectName(QString::fromLatin1(b.name));
        a->setCheckable(true);
        a->setChecked(true);
        // Ties the item to its tool bar by name. mnuViewClick goes through the actions carrying
        // this property to bring their marks in line with the bars.
        a->setProperty("krBar", QString::fromLatin1(b.bar));
        // toggled fires for setChecked as well as for clicks, which is why mnuViewClick blocks
        // signals while it sets the mark.
        connect(a, &QAction::toggled, this, [this, bar = QString::fromLatin1(b.bar)](bool on) {
            // Looked up when the item is used, because the tool bars are created after the menus.
            if (auto *t = findChild<QToolBar *>(bar))
                t->setVisible(on);
        });
    }
    bars->addSeparator();
    QAction *init = bars->addAction(QStringLiteral("位置の初期化(&I)"));
    init->setObjectName(QStringLiteral("mnuInitToolBar"));
    connect(init, &QAction::triggered, this, [this] {
        if (MsgBox(QStringLiteral("ツールバーの位置を初期化します。よろしいですか？"),
                   MB_YESNO | MB_ICONINFORMATION) == IDYES)
            ResetToolBars();
    });
    QAction *status = view->addAction(QStringLiteral("ステータスバー(&S)"));
    status->setObjectName(QStringLiteral("mnuStatusBar"));
    status->setCheckable(true);
    status->setChecked(true);
    connect(status, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });
    QAction *tabs = view->addAction(QStringLiteral("ページタブ(&B)"));
    tabs->setObjectName(QStringLiteral("mnuPageTab"));
    tabs->setCheckable(true);
    tabs->setChecked(true);
    connect(tabs, &QAction::toggled, this, [this](bool on) {
        // The tabs of every open model window go together; later windows follow.
        FPageTab = on;
        for (TfrmERD *w : ModelWindows())
            w->Model()->SetTabVisible(on);
    });

    QMenu *insert = menuBar()->addMenu(QStringLiteral("挿入(&I)"));
    add(insert,
        {u"actDiagramArrow"_qs, u"actDiagramAttribute"_qs, u"-"_qs, u"actDiagramEntity"_qs,
         u"actDiagramView"_qs, u"actDiagramSubtype"_qs, u"actDiagramRelationI"_qs, u"actDiagramRelationN"_qs,
         u"actDiagramRelationM"_qs, u"-"_qs, u"actShapeRectangle"_qs, u"actShapeRoundRect"_qs,
         u"actShapeEllipse"_qs, u"actShapeLine"_qs, u"actShapeConnect"_qs, u"actShapeText"_qs});

    QMenu *model = menuBar()->addMenu(QStringLiteral("モデル(&M)"));
    add(model, {u"actModelEntity"_qs, u"actModelView"_qs, u"actModelAttr"_qs, u"actModelIndex"_qs,
                u"actModelStored"_qs, u"actModelRelation"_qs, u"actModelDomain"_qs, u"actModelDefault"_qs,
                u"actModelRule"_qs, u"actModelCode"_qs, u"actModelDBMapping"_qs, u"actModelTBS"_qs,
                u"actModelBufferPool"_qs, u"-"_qs, u"actModelSubModel"_qs, u"-"_qs, u"actModelProperty"_qs});

    QMenu *db = menuBar()->addMenu(QStringLiteral("データベース(&D)"));
    add(db, {u"actDBForward"_qs, u"actDBReverse"_qs, u"actDBComp"_qs, u"actInsertOutPut"_qs,
             u"actDataMigrate"_qs, u"-"_qs, u"actDBLogon"_qs, u"actDBLogoff"_qs});
    QMenu *tools = menuBar()->addMenu(QStringLiteral("ツール(&T)"));
    add(tools, {u"actToolRename"_qs, u"actDataMap"_qs, u"actDefaultDateMap"_qs, u"actToolDBSize"_qs,
                u"actTypeTable"_qs, u"actDateTable"_qs, u"actNameTable"_qs, u"actBaseStyle"_qs, u"-"_qs,
                u"actToolZEVComp"_qs, u"actReport"_qs, u"actModelValidation"_qs, u"-"_qs, u"actOption"_qs,
                u"actEditorOption"_qs});
    QMenu *window = menuBar()->addMenu(QStringLiteral("ウィンドウ(&W)"));
    window->setObjectName(QStringLiteral("mnuWindow"));
    add(window, {u"actWindowCascade"_qs, u"actWindowTileH"_qs, u"actWindowTileV"_qs,
                 u"actWindowMinimizeAll"_qs, u"actWindowArrange"_qs, u"-"_qs, u"actWindowClose"_qs});
    // Child windows here are never shown as icons.
    FActions.value(QStringLiteral("actWindowArrange"))->setVisible(false);
    // Kept for RefreshWindowMenu, which adds the open windows below the fixed commands each time
    // the menu opens.
    FWindowMenu = window;
    connect(window, &QMenu::aboutToShow, this, &TfrmMain::RefreshWindowMenu);
    QMenu *help = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    add(help, {u"actHelpContents"_qs});
    FHomePageMenu = help->addMenu(QStringLiteral("ホームページを開く"));
    FHomePageMenu->setObjectName(QStringLiteral("mnuHelpHomePage"));
    FHomePageMenu->menuAction()->setObjectName(QStringLiteral("mnuHelpHomePage"));
    FHomePageMenu->menuAction()->setToolTip(QStringLiteral("Krerano ホームページ"));
    FHomePageMenu->menuAction()->setStatusTip(QStringLiteral("Krerano ホームページを開きます。"));
    add(help, {u"-"_qs, u"actAbort"_qs});
    QAction *features = menuBar()->addAction(QStringLiteral("新機能(&N)"));
    features->setObjectName(QStringLiteral("mnuNewFeatures"));
    connect(features, &QAction::triggered, this, [] { ShowNewFeatures(); });

    // The edit menu of the SQL editors.
    FPopEdit = new QMenu(this);
    FPopEdit->setObjectName(QStringLiteral("popEdit"));
    add(FPopEdit, {u"actEditUndo"_qs, u"actEditRedo"_qs, u"-"_qs, u"actEditCut"_qs, u"actEditCopy"_qs,
                   u"actEditPaste"_qs, u"actEditDelete"_qs});
    QAction *delPaste = FActions.value(QStringLiteral("actEditDelPaste"));
    // An item of its own and not the command itself: hiding a QAction hides it wherever it is
    // used, and the command has to stay visible in the edit menu.
    QAction *hidden = FPopEdit->addAction(delPaste->text());
    hidden->setObjectName(QStringLiteral("mnuPopDelPaste"));
    hidden->setProperty("krCommand", delPaste->objectName());
    hidden->setVisible(false);
    connect(hidden, &QAction::triggered, delPaste, &QAction::trigger);
    add(FPopEdit, {u"actEditSelectAll"_qs});
    SetMemoPopupMenu(FPopEdit);
    // Added last, so it stands at the end of the menu bar. FormCreate finds it by this name to
    // connect the news check.
    menuBar()->addAction(QStringLiteral("ERミラ(&U)"))->setObjectName(QStringLiteral("mnuKrInfo"));
}

// The eight tool bars in their order; "|" separates, "cmbZoom" and
// "cmbShowModel" are the two combo boxes.
const struct
{
    // The bar's object name, by which the layout code finds it again. It is also the prefix of its
    // stored values, for example pnlFileRect, pnlFileVisible and pnlFileFloat.
    const char *Name;
    const char16_t *Caption;
    // Names separated by spaces. A name that is neither a special word nor a known action is
    // passed over.
    const char *Items;
} kToolBars[] = {
    {"pnlFile", u"ファイル", "actFileNew actFileOpen actFileSave | actFilePrint actFilePreview"},
    {"pnlEdit", u"編集",
     "actEditCut actEditCopy actEditPaste actEditUndo actEditRedo actEditDelete actEditDelPaste"},
    {"pnlZoom", u"ズーム", "actZoomUp actZoomDown actZoomAjust | cmbZoom"},
    {"pnlShowModel", u"表示モデル", "cmbShowModel"},
    {"pnlDB", u"データベース操作", "actDBForward actDBReverse actDBComp"},
    {"pnlAlign", u"整列",
     "actAlignLeft actAlignRight actAlignHCenter | actAlignTop actAlignBottom actAlignVCenter | "
     "actIntervalHorz "
     "actIntervalVert | actAlignAllEntities"},
    {"pnlDiagram", u"ダイアグラムツール",
     "actDiagramArrow actDiagramAttribute | actDiagramEntity actDiagramView actDiagramSubtype "
     "actDiagramRelationI "
     "actDiagramRelationN actDiagramRelationM | actShapeRectangle actShapeRoundRect actShapeEllipse "
     "actShapeLine "
     "actShapeConnect actShapeText"},
    {"pnlModelObject", u"モデルオブジェクト",
     "actModelEntity actModelView actModelAttr actModelIndex actModelRelation actModelStored | "
     "actModelDomain "
     "actModelDefault actModelRule actModelCode actModelDBMapping | actModelSubModel"},
};

void TfrmMain::CreateToolBars()
{
    setIconSize(FImgMain->Size());
    FZoom = new QComboBox(this);
    FZoom->setObjectName(QStringLiteral("cmbZoom"));
    // Clicking the box leaves the focus where it was, which matters because the edit commands go
    // to the focused widget.
    FZoom->setFocusPolicy(Qt::NoFocus);
    FZoom->setMaxVisibleItems(20);
    for (const char16_t *row : kZoomRows)
        FZoom->addItem(QString::fromUtf16(row));
    // Index 2 is the 100% row of kZoomRows.
    FZoom->setCurrentIndex(2);
    // activated reports choices by the user and not setCurrentIndex. Code that changes the row
    // must call cmbZoomSelect itself when the zoom is to follow, and may leave it out when only
    // the display is to change.
    connect(FZoom, &QComboBox::activated, this, [this] { cmbZoomSelect(); });
    FShowModel = new QComboBox(this);
    FShowModel->setObjectName(QStringLiteral("cmbShowModel"));
    FShowModel->addItems({QStringLiteral("論理モデル"), QStringLiteral("物理モデル")});
    connect(FShowModel, &QComboBox::activated, this, [this] { cmbShowModelSelect(); });
    for (const auto &t : kToolBars) {
        auto *bar = new QToolBar(QString::fromUtf16(t.Caption), this);
        bar->setObjectName(QString::fromLatin1(t.Name));
        // The stored layout describes places in the top band only.
        bar->setAllowedAreas(Qt::TopToolBarArea);
        for (const QString &item : QString::fromLatin1(t.Items).split(u' ', Qt::SkipEmptyParts)) {
            if (item == u"|")
                bar->addSeparator();
            else if (item == u"cmbZoom")
                bar->addWidget(FZoom);
            else if (item == u"cmbShowModel")
                bar->addWidget(FShowModel);
            else if (QAction *a = FActions.value(item))
                bar->addAction(a);
        }
    }
    // Has to follow the loop, as the default rows are found by the names of bars that exist.
    DockToolBars(DefaultToolBarRows(), {});
}

QList<QList<QToolBar *>> TfrmMain::DefaultToolBarRows() const
{
    // File, edit, zoom, model type, database and model objects above;
    // diagram tools and alignment below.
    static const char *const rows[][6] = {
        {"pnlFile", "pnlEdit", "pnlZoom", "pnlShowModel", "pnlDB", "pnlModelObject"},
        {"pnlDiagram", "pnlAlign"}};
    QList<QList<QToolBar *>> out;
    // The second row names two bars; its other four places are null pointers and are skipped.
    for (const auto &row : rows) {
        out.append(QList<QToolBar *>());
        for (const char *name : row)
            if (name)
                out.last() << findChild<QToolBar *>(QString::fromLatin1(name));
    }
    return out;
}

// Puts the bars into the given rows from scratch. All of them are taken out first, because
// addToolBar appends to the current last row and a bar left in place would upset the order. A bar
// that occurs in no row is not touched.
void TfrmMain::DockToolBars(const QList<QList<QToolBar *>> &rows, const QHash<QToolBar *, bool> &visible)
{
    for (const auto &row : rows)
        for (QToolBar *bar : row)
            removeToolBar(bar); // also docks a floating bar and hides it
    // The break goes in front of every filled row except the first. Rows without bars are passed
    // over so that they cause no break.
    bool first = true;
    for (const auto &row : rows) {
        if (row.isEmpty())
            continue;
        if (!first)
            addToolBarBreak(Qt::TopToolBarArea);
        first = false;
        for (QToolBar *bar : row) {
            addToolBar(Qt::TopToolBarArea, bar);
            // removeToolBar has hidden the bar, so its visibility must be set again. A bar missing
            // from the map is shown.
            bar->setVisible(visible.value(bar, true));
        }
    }
}

void TfrmMain::ResetToolBars()
{
    // The empty map also brings back the bars that the user had hidden.
    DockToolBars(DefaultToolBarRows(), {});
}

// --- Layout ---

namespace {
const QString kMainKey = QStringLiteral("\\Software\\Zentavo\\KRER20\\GUI\\MAIN");

// A tool bar's rectangle as stored: left, top, right, bottom as signed
// 32-bit little-endian integers.
QByteArray PackRect(const QRect &r)
{
    QByteArray out(16, '\0');
    // Right and bottom are left plus width and top plus height, one more than QRect::right() and
    // bottom() return. A bar at 10, 0 with size 200 by 26 is stored as 10, 0, 210, 26.
    const qint32 v[] = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    for (int i = 0; i < 4; ++i)
        qToLittleEndian<qint32>(v[i], out.data() + 4 * i);
    return out;
}

// The left-top corner of a stored rectangle; nothing for a value of another
// length or with no area. Only the corner places a docked bar.
std::optional<QPoint> StoredCorner(const QByteArray &bytes)
{
    // Also covers a value that was not stored, since LoadLayout passes an empty array as the
    // default.
    if (bytes.size() != 16)
        return std::nullopt;
    qint32 v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = qFromLittleEndian<qint32>(bytes.constData() + 4 * i);
    // 10, 0, 210, 26 passes and gives the corner 10, 0, while 5, 5, 5, 40 has no width and is
    // refused.
    if (v[2] <= v[0] || v[3] <= v[1])
        return std::nullopt;
    return QPoint(v[0], v[1]);
}

// A history generation, streamed as a save is.
bool WriteHistoryCopy(const TkrModel &doc, const QString &path, int version)
{
    // Turns a program error into false for SaveModelHistory. Exceptions of other types pass
    // through.
    try {
        doc.WriteDocument(path, version);
        return true;
    } catch (const EkrError &) {
        return false;
    }
}
} // namespace

// The point from which the stored tops of docked bars are counted, just below the menu bar. A menu
// bar of 22 pixels at the top has its bottom() at 21, so the result is 22; with no menu or a
// hidden one it is 0.
QPoint TfrmMain::ToolBarOrigin() const
{
    const QWidget *menu = menuWidget();
    return QPoint(0, menu && !menu->isHidden() ? menu->geometry().bottom() + 1 : 0);
}

void TfrmMain::LoadLayout()
{
    // Without stored settings the arrangement made by CreateToolBars stays.
    if (!gRegistry || !gRegistry->OpenKey(kMainKey, false))
        return;
    // SaveLayout writes 2 for maximised, 1 for minimised and 0 for a normal window. A missing
    // value counts as maximised.
    FWindowState = gRegistry->GetInteger(QStringLiteral("WindowState"), 2);
    statusBar()->setVisible(gRegistry->GetBool(QStringLiteral("StatusBar"), true));
    FPageTab = gRegistry->GetBool(QStringLiteral("PageTab"), true);
    struct Placed
    {
        QPoint Corner;
        QToolBar *Bar;
    };
    QList<Placed> placed;
    QHash<QToolBar *, bool> visible;
    for (const auto &t : kToolBars) {
        const QString name = QString::fromLatin1(t.Name);
        QToolBar *bar = findChild<QToolBar *>(name);
        if (!bar)
            continue;
        // Read for every bar, including those without a usable rectangle, so that a hidden bar
        // stays hidden at its default place.
        visible.insert(bar, gRegistry->GetBool(name + QStringLiteral("Visible"), true));
        // A floating bar cannot be floated again through Qt's public interface:
        // it stays docked at its default place.
        const auto corner = StoredCorner(gRegistry->GetBinary(name + QStringLiteral("Rect"), {}));
        if (corner && !gRegistry->GetBool(name + QStringLiteral("Float"), false))
            placed.append({*corner, bar});
    }
    gRegistry->CloseKey();
    // Equal tops share a row; each row runs by the left edges.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) {
        // Bars with the same corner compare equal, and the stable sort then leaves them in the
        // order of kToolBars.
        return a.Corner.y() != b.Corner.y() ? a.Corner.y() < b.Corner.y() : a.Corner.x() < b.Corner.x();
    });
    QList<QList<QToolBar *>> rows;
    QSet<QToolBar *> done;
    for (qsizetype i = 0; i < placed.size(); ++i) {
        // Sorted corners 0,0 and 200,0 and 0,30 give two rows, the first with two bars and the
        // second with one. Tops have to be exactly equal to share a row.
        if (i == 0 || placed[i].Corner.y() != placed[i - 1].Corner.y())
            rows.append(QList<QToolBar *>());
        rows.last() << placed[i].Bar;
        // Bars in this set have their place; the loop below deals with the others.
        done.insert(placed[i].Bar);
    }
    // A bar without a usable rectangle keeps its default row and position.
    const auto defaults = DefaultToolBarRows();
    for (qsizetype r = 0; r < defaults.size(); ++r)
        for (qsizetype i = 0; i < defaults[r].size(); ++i) {
            QToolBar *bar = defaults[r][i];
            if (done.contains(bar))
                continue;
            // The default layout can have more rows than the stored one, for example when all
            // stored bars stood in a single row.
            if (r >= rows.size())
                rows.append(QList<QToolBar *>());
            // Clamped because at most one row is appended for each bar, so the index cannot run
            // past the end.
            QList<QToolBar *> &row = rows[std::min(r, rows.size() - 1)];
            // Inserted at its default position, or at the end of a row that is shorter. Going
            // through the defaults from left to right puts earlier bars in first.
            row.insert(std::min(i, row.size()), bar);
        }
    DockToolBars(rows, visible);
}

QHash<QToolBar *, QRect> TfrmMain::ToolBarRects()
{
    // A hidden bar keeps its place in its row but is not laid out: show it
    // for a moment so that its place can be read.
    QList<QToolBar *> hidden;
    for (QToolBar *bar : findChildren<QToolBar *>())
        if (bar->isHidden() && !bar->isFloating())
            hidden << bar;
    // Keeps the bars that are shown for a moment from being painted on the screen.
    setUpdatesEnabled(false);
    for (QToolBar *bar : hidden)
        bar->show();
    // Lays the window out now; otherwise the new geometry would come with a later event and the
    // old places would be read.
    layout()->activate();
    QHash<QToolBar *, QRect> rects;
    const QPoint origin = ToolBarOrigin();
    // A floating bar is recorded by the screen position of its frame, a docked one relative to
    // ToolBarOrigin, so the height of the menu bar does not enter the stored value.
    for (QToolBar *bar : findChildren<QToolBar *>())
        rects.insert(bar, bar->isFloating() ? QRect(bar->frameGeometry().topLeft(), bar->size())
                                            : bar->geometry().translated(-origin));
    for (QToolBar *bar : hidden)
        bar->hide();
    // Lays out again without the bars just hidden, before painting is allowed.
    layout()->activate();
    setUpdatesEnabled(true);
    return rects;
}

// Writes what LoadLayout reads: the window state, the status bar and page tab switches, and for
// each tool bar its rectangle, visibility and floating flag.
void TfrmMain::SaveLayout()
{
    if (!gRegistry || !gRegistry->OpenKey(kMainKey, true))
        return;
    gRegistry->WriteInteger(QStringLiteral("WindowState"), isMaximized() ? 2 : isMinimized() ? 1 : 0);
    // Tests isHidden and not isVisible, since isVisible is false for every child while the main
    // window itself is not on the screen. The tool bars below are tested in the same way.
    gRegistry->WriteBool(QStringLiteral("StatusBar"), !statusBar()->isHidden());
    gRegistry->WriteBool(QStringLiteral("PageTab"), FPageTab);
    // A window never shown has laid nothing out: the stored places stay.
    const QHash<QToolBar *, QRect> rects = isVisible() ? ToolBarRects() : QHash<QToolBar *, QRect>();
    for (const auto &t : kToolBars) {
        const QString name = QString::fromLatin1(t.Name);
        if (QToolBar *bar = findChild<QToolBar *>(name)) {
            if (rects.contains(bar))
                gRegistry->WriteBinary(name + QStringLiteral("Rect"), PackRect(rects.value(bar)));
            gRegistry->WriteBool(name + QStringLiteral("Visible"), !bar->isHidden());
            gRegistry->WriteBool(name + QStringLiteral("Float"), bar->isFloating());
        }
    }
    gRegistry->CloseKey();
}

void TfrmMain::GetPrintMenu()
{
    // The items belong to this menu, so clear() deletes them together with their connections.
    FReportMenu->clear();
    for (const QString &r : ReportMenuCaptions(gOption.ReportFolder)) {
        QAction *item = FReportMenu->addAction(r);
        // Running a report comes with the report window.
        item->setEnabled(bool(TfrmERD::ReportExec));
        connect(item, &QAction::triggered, this, [this, r] {
            // The item's enabled state dates from the last rebuild of the menu, so window and
            // handler are tested again at the click.
            if (TfrmERD *w = GetActiveWindow(); w && TfrmERD::ReportExec)
                TfrmERD::ReportExec(w, r, {});
        });
    }
    for (TfrmERD *w : ModelWindows())
        w->GetPrintMenu();
}

// Joins the stored editor options with the database type of the model window activated last, whose
// reserved words are to be coloured.
TkrMemoProp TfrmMain::prpEditor() const
{
    return TkrMemoProp(gOption.Editor, FReserveWordType);
}

// True as soon as a handler is registered, even an empty function; RunCommand makes that second
// test itself.
bool TfrmMain::HasCommand(const QString &name) const
{
    return FCommands.contains(name);
}

// A handler already registered under the name is replaced. At the next UpdateActions the command
// is enabled by its rule instead of being held disabled.
void TfrmMain::SetCommand(const QString &name, std::function<void()> handler)
{
    FCommands.insert(name, std::move(handler));
}

void TfrmMain::RunCommand(const QString &name)
{
    // The handler runs in place inside FCommands. It must not call SetCommand, which could move or
    // replace the very function being executed.
    const auto it = FCommands.constFind(name);
    if (it == FCommands.cend() || !*it)
        return;
    // The silent abort ends the command here, not inside the signal that ran it.
    try {
        (*it)();
    } catch (const EAbort &) {
    }
}

// --- Model windows ---

TfrmERD *TfrmMain::GetActiveWindow() const
{
    // activeSubWindow is null while the application is not active; currentSubWindow still names
    // the child that would be active, so commands keep their target.
    QMdiSubWindow *w = FMdi->activeSubWindow();
    if (!w)
        w = FMdi->currentSubWindow();
    // A child holding some other widget gives null as well.
    return w ? qobject_cast<TfrmERD *>(w->widget()) : nullptr;
}

// Counts every child of the area without looking at its type, unlike ModelWindows.
bool TfrmMain::HasModelWindows() const
{
    return !FMdi->subWindowList().isEmpty();
}

// Hands out the active window under its general interface, for callers that need not know TfrmERD.
// Null without a model window.
TkrModelHost *TfrmMain::ActiveModelHost() const
{
    return GetActiveWindow();
}

// The new window is shown and active when it is returned, as with the command for a new file.
TkrModelHost *TfrmMain::NewModelHost()
{
    return NewModel();
}

// In order of creation, which is the default order of subWindowList.
QList<TfrmERD *> TfrmMain::ModelWindows() const
{
    QList<TfrmERD *> out;
    for (QMdiSubWindow *w : FMdi->subWindowList())
        if (auto *erd = qobject_cast<TfrmERD *>(w->widget()))
            out << erd;
    return out;
}

TfrmERD *TfrmMain::AddModelWindow()
{
    // A new window opens maximised when the active one is, or when it is the first.
    const bool maximized = !FMdi->currentSubWindow() || FMdi->currentSubWindow()->isMaximized();
    auto *erd = new TfrmERD;
    // The area wraps the widget in a child window that owns it. This is why the other methods
    // remove a model window by deleting its parentWidget().
    QMdiSubWindow *sub = FMdi->addSubWindow(erd);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    connect(erd, &TfrmERD::Activated, this, &TfrmMain::WindowActivated);
    connect(erd, &TfrmERD::ModeChanged, this, &TfrmMain::ModeChanged);
    connect(erd, &TfrmERD::ZoomChanged, this, &TfrmMain::ZoomChanged);
    connect(erd, &TfrmERD::SaveRequested, this, [this](TfrmERD *w) { SaveWindow(w); });
    // Goes through the tool action, so the tick in menu and tool bar moves along with the canvas
    // mode.
    connect(erd, &TfrmERD::ArrowRequested, this,
            [this] { actDiagramExecute(FActions.value(QStringLiteral("actDiagramArrow"))); });
    connect(erd, &TfrmERD::RestoreRequested, this, [this](const QString &path) {
        // The failure was told; nothing may unwind through the signal.
        try {
            LoadDelFile(path, true);
        } catch (const EAbort &) {
        }
    });
    // Determined before the window was added and kept for ShowModelWindow. By the time of showing,
    // the new window may be the current one, and asking then would give its own state.
    erd->setProperty("krMaximized", maximized);
    if (!FPageTab)
        erd->Model()->SetTabVisible(false);
    erd->SetCommands([this](const QString &name) { return FActions.value(name); });
    return erd;
}

// Callers fill the model before they show the window, so one whose load fails does not appear.
// Making it active at the end lets the commands that follow work on it.
static void ShowModelWindow(QMdiArea *mdi, TfrmERD *erd)
{
    QMdiSubWindow *sub = qobject_cast<QMdiSubWindow *>(erd->parentWidget());
    if (erd->property("krMaximized").toBool())
        sub->showMaximized();
    else
        sub->show();
    mdi->setActiveSubWindow(sub);
}

// Creates a window with a single page and returns it shown, active and unmodified.
TfrmERD *TfrmMain::NewModel()
{
    TfrmERD *erd = AddModelWindow();
    TkrModel *doc = erd->Model();
    // A model made while a database is connected is that database's.
    TkrDatabaseType type = gOption.DatabaseType;
    // The loop does not stop at the first match: with several connections the last one in this
    // list decides, so Oracle and MySQL together give MySQL.
    for (TkrDatabaseType t : {dtOracle, dtSQLServer, dtPostgreSQL, dtMySQL, dtDB2, dtHiRDB, dtSymfoware})
        if (TkrDbModule *module = CatalogueModuleFor(t); module != nullptr && module->Connected())
            type = t == dtSQLServer && DbProgramState().gIsAzure ? dtSQLAzure : t;
    doc->Instance()->DBOption.DBType = type;
    auto *page = new TkrModelView(doc);
    page->SetCaption(QStringLiteral("メインモデル"));
    erd->SetTreeAll();
    ShowModelWindow(FMdi, erd);
    erd->FormActivate();
    // Building the page must not count as an edit: CloseEmptyActiveWindow gives up an empty model
    // only while it is unmodified.
    doc->SetModified(false);
    return erd;
}

// Runs a load; a failure other than the silent abort is shown, then ends in
// the silent abort, so callers and signals see one kind of failure.
template <class F> static void TellFailure(F load)
{
    try {
        load();
    } catch (const EAbort &) {
        // Stands before the general handler, so that a silent abort is passed on without a message
        // box.
        throw;
    } catch (const std::exception &e) {
        MsgBox(QString::fromUtf8(e.what()), MB_OK | MB_ICONERROR);
        throw EAbort();
    }
}

// Opens the file in a new window and returns that window. Null means that the file was already
// open and its window has been brought to the front, not that something failed; a failed load ends
// in EAbort after its message.
TfrmERD *TfrmMain::LoadFile(const QString &fileName)
{
    // Spaces at either end are ignored in the comparison only; the load below uses the name as
    // given.
    const QString wanted = fileName.trimmed();
    for (TfrmERD *w : ModelWindows())
        if (SameTextAZ(w->Model()->FileName().trimmed(), wanted)) {
            FMdi->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(w->parentWidget()));
            return nullptr;
        }
    // A file that fails leaves the window that was active in front.
    const QPointer<QMdiSubWindow> before = FMdi->activeSubWindow();
    TfrmERD *erd = AddModelWindow();
    QWidget *sub = erd->parentWidget();
    try {
        // A failure is told under the name of the file that failed, not of
        // the model that happens to be active; the caller only hears the abort.
        TkrMsgBoxTitle title(QFileInfo(fileName).fileName());
        TellFailure([&] {
            // Shared state, set before the load begins. LoadDelFile puts the open model's file
            // name in the same field, since its source is a backup.
            ModelCounter().DelPasteFileName = fileName;
            erd->Model()->LoadFromFile(fileName);
            erd->SetTreeAll();
        });
    } catch (...) {
        // Takes the model window along, as the child window owns it.
        delete sub;
        if (before)
            FMdi->setActiveSubWindow(before);
        throw;
    }
    ShowModelWindow(FMdi, erd);
    // Fitting the zoom works on the active window, so it has to wait until ShowModelWindow has
    // made the new one active.
    if (gOption.AjustZoom)
        actZoomAjustExecute();
    erd->FormActivate();
    // Cleared after zoom and activation, so that nothing done while opening counts as the user's
    // edit.
    erd->Model()->SetModified(false);
    // Reached after a successful load only, so a file that failed does not enter the recent list.
    AddRecentFile(gRecentFiles, fileName);
    RefreshRecentMenu();
    return erd;
}

void TfrmMain::CloseEmptyActiveWindow()
{
    TfrmERD *w = GetActiveWindow();
    // Entities alone are counted; a model without any that has been changed otherwise is protected
    // by its modified flag.
    if (!w || w->Model()->Modified() || w->Model()->Instance()->Entities().Count() != 0)
        return;
    // The area shows one window maximised at a time and restores the others:
    // without this the next window would open as a small tile.
    QWidget *sub = w->parentWidget();
    const bool maximized = sub->isMaximized();
    // Deleted without a question, as the tests above have made sure that there is nothing to save.
    delete sub;
    if (maximized)
        if (QMdiSubWindow *next = FMdi->currentSubWindow())
            next->showMaximized();
}

// Returns false when the user cancels the Save As dialog or the chosen file is in use. A failing
// write shows as an exception, not as a result.
bool TfrmMain::SaveWindow(TfrmERD *window)
{
    TkrModel *doc = window->Model();
    if (doc->ReadOnly()) {
        MsgBox(QStringLiteral("読み取り専用のため上書き保存できません。別名で保存してください。"),
               MB_OK | MB_ICONEXCLAMATION);
        return SaveFile(window);
    }
    if (doc->FileName().isEmpty())
        return SaveFile(window);
    // A plain save writes version 20, also for a file that Save As wrote in an older version
    // before.
    doc->SaveToFile(doc->FileName(), 20);
    // Follows the save, so a write that throws adds no generation. The callback writes the copy to
    // the path that SaveModelHistory passes in, and its outcome does not change the result of the
    // save.
    SaveModelHistory(doc->FileName(), [doc](const QString &path) { return WriteHistoryCopy(*doc, path, 20); });
    return true;
}

bool TfrmMain::SaveFile(TfrmERD *window)
{
    // Applies if the dialog function leaves the entry untouched; it selects version 20.
    int entry = 1;
    const QString file = SaveDialog(&entry);
    if (file.isEmpty())
        return false;
    const int version = SaveAsVersion(entry);
    TkrModel *doc = window->Model();
    // The model's own file is saved again with the chosen version (its lock
    // is the model's own); another file in use is refused.
    const bool ownFile =
        !doc->FileName().isEmpty() &&
        SameTextAZ(QFileInfo(file).absoluteFilePath(), QFileInfo(doc->FileName()).absoluteFilePath());
    if (!ownFile && IsFileLocked(file)) {
        MsgBox(QStringLiteral("そのファイルは他のユーザーが既に展開しています。"),
               MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // If this throws, none of the steps below run: caption, read-only state, recent list and
    // folder stay as they were.
    doc->SaveToFile(file, version);
    // The model now belongs to the file just written, so later saves no longer take the read-only
    // branch of SaveWindow.
    doc->SetReadOnly(false);
    // The generation is written in the version chosen for the file, so both have the same format.
    SaveModelHistory(file, [doc, version](const QString &path) { return WriteHistoryCopy(*doc, path, version); });
    window->SetCaption();
    doc->SetModified(false);
    AddRecentFile(gRecentFiles, file);
    RefreshRecentMenu();
    gOption.ERDFolder = FolderOf(file);
    return true;
}

// Replaces the active model by one loaded from a backup or a history generation. callBK true is
// the restore after a deletion, which uses up the backup file; false is the roll-back, which keeps
// the generation. Returns null without an active window and throws EAbort after a failure has been
// told.
TfrmERD *TfrmMain::LoadDelFile(const QString &fileName, bool callBK)
{
    TfrmERD *old = GetActiveWindow();
    if (!old)
        return nullptr;
    auto *oldSub = qobject_cast<QMdiSubWindow *>(old->parentWidget());
    // A backup that is not there fails before the active model is touched.
    if (!QFileInfo(fileName).isReadable()) {
        MsgBox(QStringLiteral("指定されたファイルが存在しないか、既に使用中です。"), MB_OK | MB_ICONERROR);
        throw EAbort();
    }
    TkrModelCounter &counter = ModelCounter();
    // The flag tells that such a reload is under way and must be cleared on both ways out, success
    // and failure. File name and model ID are those of the model being replaced, not of the
    // backup.
    counter.FlgDelBK = true;
    counter.DelPasteFileName = old->Model()->FileName();
    counter.DelPasteModelID = old->Model()->ModelID();
    // The new window loads first; the old one goes only when that worked,
    // so a failing reload keeps the model the user had.
    TfrmERD *erd = nullptr;
    try {
        erd = AddModelWindow();
        // The reloaded model takes the file's lock over once it has loaded.
        TellFailure([&] {
            erd->Model()->LoadFromDelFile(fileName, old->Model());
            erd->SetTreeAll();
        });
    } catch (...) {
        counter.FlgDelBK = false;
        if (erd) {
            // The lock may already have passed to the new model when a later step such as
            // SetTreeAll fails. Without the swap, the model that stays open would have lost the
            // lock on its file.
            if (erd->Model()->FileLock().isLocked() && !old->Model()->FileLock().isLocked())
                erd->Model()->SwapFile(*old->Model());
            // erd is null when AddModelWindow itself failed, hence the test around this block.
            delete erd->parentWidget();
        }
        FMdi->setActiveSubWindow(oldSub);
        throw;
    }
    counter.FlgDelBK = false;
    // Deleted without asking about changes, as its content has been replaced by the reloaded
    // model.
    delete oldSub;
    if (callBK)
        QFile::remove(fileName);
    ShowModelWindow(FMdi, erd);
    erd->FormActivate();
    // The content comes from a backup and need not match the model's own file, so it counts as
    // unsaved.
    erd->Model()->SetModified(true);
    return erd;
}

void TfrmMain::OpenStartupFiles(const QStringList &files)
{
    for (const QString &f : files) {
        // Options are left to the program; on this system a leading "/" is
        // the root of a path, so only "-" marks an option.
        if (f.startsWith(u'-'))
            continue;
        try {
            LoadFile(f);
        } catch (const EAbort &) {
            // LoadFile has told the failure already, so nothing is shown. The remaining files are
            // not tried and no empty model is made.
            return;
        } catch (const std::exception &e) {
            MsgBox(QString::fromUtf8(e.what()), MB_OK | MB_ICONERROR);
            return;
        }
    }
    // With no file named, or with options alone, the program starts on an empty model.
    if (FMdi->subWindowList().isEmpty())
        NewModel();
    actDiagramExecute();
    // The news check comes last, once the files are open; a file that
    // failed above ends the start-up work before it.
    if (gOption.CheckInternet)
        FNews->KrInfoCheck();
}

void TfrmMain::RefreshWindowMenu()
{
    // Deleting an action also takes it out of the menu. The separator is in the list too, so the
    // menu is back to its fixed commands before the new entries are added.
    qDeleteAll(FWindowItems);
    FWindowItems.clear();
    const QList<QMdiSubWindow *> windows = FMdi->subWindowList();
    if (windows.isEmpty())
        return;
    FWindowItems << FWindowMenu->addSeparator();
    // Falls back to the current window for the same reason as GetActiveWindow, so the tick does
    // not vanish while the application is inactive.
    QMdiSubWindow *active = FMdi->activeSubWindow() ? FMdi->activeSubWindow() : FMdi->currentSubWindow();
    for (int i = 0; i < windows.size(); ++i) {
        QMdiSubWindow *sub = windows[i];
        // The first nine get their digit as access key, as the platform's list did.
        const QString title = sub->windowTitle().replace(u'&', u"&&"_qs);
        // A first window titled "A&B" appears as "&1 A&&B": 1 is the access key and the doubled
        // sign shows as one. The tenth entry begins with a plain "10".
        QAction *item = FWindowMenu->addAction(i < 9 ? QStringLiteral("&%1 %2").arg(i + 1).arg(title)
                                                     : QStringLiteral("%1 %2").arg(i + 1).arg(title));
        item->setObjectName(QStringLiteral("mnuWindowItem"));
        item->setCheckable(true);
        item->setChecked(sub == active);
        // The items stay until the menu opens again, and their window may be closed by then. The
        // QPointer is null in that case and nothing happens.
        connect(item, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
            if (sub)
                FMdi->setActiveSubWindow(sub);
        });
        FWindowItems << item;
    }
}

void TfrmMain::RefreshRecentMenu()
{
    for (int i = 0; i < 10; ++i) {
        // Slots beyond the end of the list are hidden and emptied; of a longer list the first ten
        // names are shown.
        FRecent[i]->setVisible(i < gRecentFiles.size());
        FRecent[i]->setText(i < gRecentFiles.size() ? gRecentFiles[i] : QString());
    }
    FRecentSeparator->setVisible(!gRecentFiles.isEmpty());
}

// --- Activation and canvas events ---

void TfrmMain::WindowActivated(TfrmERD *window)
{
    // The SQL editors colour the reserved words of the active model's target.
    if (window)
        FReserveWordType = window->Model()->Instance()->DBOption.DBType;
    TkrModelView *page = window ? window->ActivePage() : nullptr;
    if (!page) {
        // Without a page the boxes return to 100% and the logical model. No zoom or model type is
        // changed, since setCurrentIndex does not emit activated.
        FZoom->setCurrentIndex(2);
        FShowModel->setCurrentIndex(0);
        UpdateActions();
        return;
    }
    SelectZoomRow(page->Zoom());
    // Only the display follows the page here; cmbShowModelSelect is not triggered.
    FShowModel->setCurrentIndex(page->ModelType() == mtLogical ? 0 : 1);
    // The page lines shown are those of the page's own paper.
    RestorePrinterFor(*page);
    // Every canvas has a mode of its own, so the ticked tool is given to the one that has just
    // become active.
    actDiagramExecute();
    UpdateActions();
}

void TfrmMain::SelectZoomRow(float zoom)
{
    // 0.67 becomes "67%" and finds its row. 0.8 becomes "80%", which has no row, so findText
    // returns -1 and the box shows no choice; the zoom commands have to reckon with that index.
    const QString text = QStringLiteral("%1%").arg(qRound(double(zoom) * 100));
    FZoom->setCurrentIndex(FZoom->findText(text));
}

void TfrmMain::ZoomChanged(float zoom)
{
    SelectZoomRow(zoom);
}

void TfrmMain::ModeChanged(TkrModelViewMode mode)
{
    // Moves the tick to the tool of the canvas's new mode. Setting the tick does not emit
    // triggered, so the mode is not sent back to the canvas. Changing to the connecting line
    // leaves the tick where it is.
    for (const auto &t : kTools)
        if (t.Mode == mode && mode != mmShapeConnect)
            FActions.value(QString::fromLatin1(t.Name))->setChecked(true);
}

// With a sender, ticks that tool and applies it; without one, applies the tool already ticked. The
// latter is used after opening or activating a window, whose canvas does not know the tool yet.
void TfrmMain::actDiagramExecute(QAction *sender)
{
    if (sender)
        sender->setChecked(true);
    TfrmERD *w = GetActiveWindow();
    TkrModelViewWidget *canvas = w ? w->ActiveCanvas() : nullptr;
    if (!canvas)
        return;
    QAction *ticked = FTools->checkedAction();
    for (const auto &t : kTools)
        if (ticked && ticked->objectName() == QLatin1String(t.Name))
            canvas->SetMode(t.Mode);
}

void TfrmMain::cmbZoomSelect()
{
    TfrmERD *w = GetActiveWindow();
    TkrModelViewWidget *canvas = w ? w->ActiveCanvas() : nullptr;
    if (!canvas)
        return;
    bool ok = false;
    // "75%" gives 75 and so a zoom of 0.75. The empty text of a box without a chosen row fails to
    // convert, and 100 is used.
    int n = FZoom->currentText().section(u'%', 0, 0).toInt(&ok);
    if (!ok)
        n = 100;
    canvas->Page()->SetZoom(float(n) / 100.0f);
    // Returns the focus to the drawing, so that keys and edit commands go there again.
    canvas->setFocus();
}

void TfrmMain::actZoomUpExecute()
{
    // Index 0 is the largest preset and -1 a zoom between the presets; both leave the zoom as it
    // is.
    if (FZoom->currentIndex() > 0) {
        FZoom->setCurrentIndex(FZoom->currentIndex() - 1);
        cmbZoomSelect();
    }
}

void TfrmMain::actZoomDownExecute()
{
    int row = FZoom->currentIndex();
    if (row < 0) {
        // A zoom between the presets steps to the next one below it, never up.
        TfrmERD *w = GetActiveWindow();
        const TkrModelView *page = w ? w->ActivePage() : nullptr;
        const double z = page ? double(page->Zoom()) * 100.0 : 100.0;
        // The rows fall in size, so the first one below the zoom is the nearest below it: at 80%
        // the search passes 200, 150 and 100 and stops at 75.
        for (int i = 0; i < FZoom->count() && row < 0; ++i)
            if (FZoom->itemText(i).section(u'%', 0, 0).toInt() < z)
                row = i;
        // At 20% or less no smaller preset exists, and the zoom stays.
        if (row < 0)
            return;
        FZoom->setCurrentIndex(row);
        cmbZoomSelect();
        return;
    }
    // The last row is the smallest preset, beyond which there is no further step.
    if (row < FZoom->count() - 1) {
        FZoom->setCurrentIndex(row + 1);
        cmbZoomSelect();
    }
}

void TfrmMain::actZoomNormalExecute()
{
    // A zoom without a preset shows an empty text, so it passes this test and is set back to 100%.
    if (FZoom->currentText() == u"100%")
        return;
    FZoom->setCurrentIndex(2);
    cmbZoomSelect();
}

// Chooses the largest preset strictly below the scale at which every figure fits the canvas. It
// reduces but does not enlarge: when all figures fit at full size, the zoom becomes 100%.
void TfrmMain::actZoomAjustExecute()
{
    TfrmERD *w = GetActiveWindow();
    TkrModelViewWidget *canvas = w ? w->ActiveCanvas() : nullptr;
    if (!canvas)
        return;
    const TkrModelView *page = canvas->Page();
    const double W = canvas->ClientWidth(), H = canvas->ClientHeight();
    // Starting from the client size keeps the scale at 100 or below, also for a page without
    // figures.
    double R = W, B = H;
    auto take = [&](const TkrDrawObject *f) {
        R = std::max(R, double(f->OrgRect().Right));
        B = std::max(B, double(f->OrgRect().Bottom));
    };
    // Only the right and bottom edges are collected, because the view is put at the origin below.
    // All three figure lists of the page take part.
    for (const TkrDrawObject *f : page->Shapes())
        take(f);
    for (const TkrDrawObject *f : page->RItems())
        take(f);
    for (const TkrDrawObject *f : page->LItems())
        take(f);
    // The tighter direction decides. A canvas of 800 by 600 with figures reaching 1600 and 900
    // gives 50 across and about 67 down, so z is 50. The test for zero covers a canvas that has no
    // size yet.
    const double z = (R > 0 && B > 0) ? 100.0 * std::min(W / R, H / B) : 100.0;
    if (z >= 100.0) {
        actZoomNormalExecute();
        return;
    }
    // Scrolls to the origin, from which the extent was measured; from another position the fitted
    // drawing could begin outside the view.
    canvas->SetViewLeft(0);
    canvas->SetViewTop(0);
    // Used when no preset is small enough: a drawing that would need 10% is shown at 20%. The
    // comparison below is strict, so a z of exactly 50 takes the 33% row.
    int row = FZoom->count() - 1;
    for (int i = 0; i < FZoom->count(); ++i)
        if (FZoom->itemText(i).section(u'%', 0, 0).toInt() < z) {
            row = i;
            break;
        }
    FZoom->setCurrentIndex(row);
    cmbZoomSelect();
}

void TfrmMain::cmbShowModelSelect()
{
    TfrmERD *w = GetActiveWindow();
    TkrModelViewWidget *canvas = w ? w->ActiveCanvas() : nullptr;
    if (!canvas)
        return;
    TkrModelView *page = canvas->Page();
    // The radio items stay as they are: the view menu sets them when it opens.
    page->SetModelType(FShowModel->currentIndex() == 1 ? mtPhysical : mtLogical);
    // The pictures of the relation commands depend on the notation, which is read from the page
    // after the switch.
    SetRelationImages(page->ERDType());
    canvas->setFocus();
}

void TfrmMain::RefreshShownModel()
{
    TkrModelView *page = ActiveView();
    if (!page)
        return;
    // Figures work out what they show only when the model type changes.
    const TkrModelType shown = page->ModelType();
    page->SetModelType(shown == mtPhysical ? mtLogical : mtPhysical);
    page->SetModelType(shown);
}

void TfrmMain::mnuModelTypeClick()
{
    TkrModelView *page = ActiveView();
    if (!page)
        return;
    // Serves both radio items and also actChangeModelTypeExecute, so the ticked item and not the
    // sender says which model to show.
    const bool logical = FShowLogical->isChecked();
    page->SetModelType(logical ? mtLogical : mtPhysical);
    // Brings the tool bar's box in line. No second switch follows, as activated is not emitted for
    // changes made by code.
    FShowModel->setCurrentIndex(logical ? 0 : 1);
    SetRelationImages(page->ERDType());
}

void TfrmMain::actChangeModelTypeExecute()
{
    // Decided by the radio items, which may lag behind a combo-box switch.
    if (!ActiveView())
        return;
    (FShowLogical->isChecked() ? FShowPhysical : FShowLogical)->setChecked(true);
    // setChecked does not emit triggered, so the handler has to be called by hand after the tick
    // has moved.
    mnuModelTypeClick();
}

void TfrmMain::mnuERDClick()
{
    TkrModelView *page = ActiveView();
    if (!page)
        return;
    // Both notation items share this handler; the tick tells which one was chosen.
    ChangeERDType(*page, FERDIE->isChecked() ? etIE : etIDEF1X);
    SetRelationImages(page->ERDType());
}

void TfrmMain::SetRelationImages(TkrERDType type)
{
    // Positions in the main image list by notation.
    const struct
    {
        const char *Name;
        // Picture positions for the two notations; any type other than etIE uses the first column.
        int IDEF1X, IE;
    } images[] = {{"actDiagramSubtype", 4, 8},
                  {"actDiagramRelationI", 5, 9},
                  {"actDiagramRelationN", 6, 10},
                  {"actDiagramRelationM", 7, 11},
                  {"actModelRelation", 74, 75}};
    for (const auto &i : images)
        SetActionImage(FActions.value(QString::fromLatin1(i.Name)), type == etIE ? i.IE : i.IDEF1X);
}

void TfrmMain::mnuViewClick()
{
    if (TkrModelView *v = ActiveView()) {
        (v->ModelType() == mtLogical ? FShowLogical : FShowPhysical)->setChecked(true);
        (v->ERDType() == etIE ? FERDIE : FERDIDEF1X)->setChecked(true);
        // Works because the items were appended in the order of the show levels, the first for
        // level 0.
        FShowLevels[v->ShowLevel()]->setChecked(true);
        // These items act on triggered, which setChecked does not emit, so setting the marks flips
        // none of the page's flags.
        for (auto it = FToggles.cbegin(); it != FToggles.cend(); ++it)
            it.key()->setChecked(DisplayFlag(*v, TkrDisplayToggle(it.value())));
    }
    // Tool bars can be shown and hidden by other ways than this menu, so the marks are taken from
    // the bars themselves. Actions without the krBar property are skipped.
    for (QAction *a : findChildren<QAction *>())
        if (const QString bar = a->property("krBar").toString(); !bar.isEmpty())
            if (auto *t = findChild<QToolBar *>(bar)) {
                // These items act on toggled, so without the blocker setting the mark would call
                // setVisible on the bar again. The status bar and page tab items need it for the
                // same reason.
                const QSignalBlocker quiet(a);
                a->setChecked(!t->isHidden());
            }
    if (QAction *status = findChild<QAction *>(QStringLiteral("mnuStatusBar"))) {
        const QSignalBlocker quiet(status);
        status->setChecked(!statusBar()->isHidden());
    }
    if (QAction *tabs = findChild<QAction *>(QStringLiteral("mnuPageTab"))) {
        const QSignalBlocker quiet(tabs);
        tabs->setChecked(FPageTab);
    }
}

// --- Edit commands ---

void TfrmMain::EditCommand(int command)
{
    // The focused widget gets the command, so copying in a text editor copies its text and not the
    // selected figures. The active canvas steps in when nothing has the focus.
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        if (TfrmERD *w = GetActiveWindow())
            focus = w->ActiveCanvas();
    SendEditCommand(focus, TkrEditCommand(command));
}

// --- Update handlers ---

bool TfrmMain::Enabled(TkrActionRule rule, TfrmERD *w) const
{
    // Null without a window. The cases that use doc or page below must therefore test w or page
    // first, and the order within their && expressions matters.
    const TkrModel *doc = w ? w->Model() : nullptr;
    // Without a model the options supply the type, though the cases that look at it also ask for a
    // window.
    const TkrDatabaseType type = doc ? doc->Instance()->DBOption.DBType : gOption.DatabaseType;
    const TkrModelView *page = w ? w->ActivePage() : nullptr;
    const qsizetype selected = page ? page->Selection().Count() : 0;
    switch (rule) {
    case R::Always:
        return true;
    case R::Diagram:
        return w;
    case R::History:
        return w && !doc->FileName().isEmpty();
    case R::DBMapping:
        // Needs a model set up for several databases as well as SQL Server as its target.
        return w && doc->Instance()->DBOption.DBMulti && type == dtSQLServer;
    case R::OraSQL:
        return w && (type == dtOracle || type == dtSQLServer || type == dtDB2);
    case R::BufferPool:
        return w && type == dtDB2;
    case R::Select:
    case R::Copy:
    case R::CutDelete:
        // Counted on the active page; without one selected is 0 and the command is off.
        return selected >= 1;
    case R::Select2:
        return selected >= 2;
    case R::Select3:
        return selected >= 3;
    case R::SelectAttr:
        return page && CanSetAttrShowType(page);
    case R::Undo:
        return page && page->CanUndo();
    case R::Redo:
        return page && page->CanRedo();
    case R::Paste:
        return w && FClipboardHasText;
    case R::SelectAll:
        return w;
    case R::DelPaste:
        // Three conditions: a model window, the option that keeps delete backups, and a backup
        // file really present. The file is looked up on every pass, so the command goes off soon
        // after the backup has been used.
        return w && gOption.DelBackMode && QFile::exists(doc->DelFileName());
    case R::Logoff:
        return IsAnyConnected();
    }
    // Reached only by a rule without a case above, whose command would then stay disabled.
    return false;
}

void TfrmMain::UpdateActions()
{
    // Fetched once, so that all commands of this pass are judged against the same window.
    TfrmERD *w = GetActiveWindow();
    for (auto it = FActions.cbegin(); it != FActions.cend(); ++it) {
        QAction *a = it.value();
        // Commands without a handler wait for their window.
        if (!FCommands.contains(it.key())) {
            a->setEnabled(false);
            continue;
        }
        // The general state by rule. The block for text editors further down changes some of these
        // results and so must come after the loop.
        a->setEnabled(Enabled(FRules.value(a), w));
    }
    for (QAction *a : {FShowLogical, FShowPhysical, FERDIDEF1X, FERDIE})
        a->setEnabled(w != nullptr);
    // The edit commands follow a focused text editor where there is one.
    if (auto *focus = QApplication::focusWidget(); focus && !qobject_cast<TkrModelViewWidget *>(focus)) {
        // Read as a property, so that different kinds of editor can be asked in the same way. A
        // widget without it gives an invalid value and counts as writable.
        const QVariant ro = focus->property("readOnly");
        const bool readOnly = ro.isValid() && ro.toBool();
        const bool hasSel = focus->property("selectedText").toString().size() > 0 ||
                            focus->property("hasSelectedText").toBool();
        // Tested before the general editor classes, because this editor supplies undo and redo
        // states of its own. For the other editors undo and redo stay as the rules have set them.
        if (auto *memo = qobject_cast<TkrMemo *>(focus)) {
            // A SQL editor: its own undo list and selection.
            const bool editable = !memo->isReadOnly(), selected = memo->hasSelectedText();
            // Undo and redo also wait for a model window.
            const bool child = !FMdi->subWindowList().isEmpty();
            FActions.value(QStringLiteral("actEditUndo"))->setEnabled(child && editable && memo->isUndoAvailable());
            FActions.value(QStringLiteral("actEditRedo"))->setEnabled(child && editable && memo->isRedoAvailable());
            FActions.value(QStringLiteral("actEditCopy"))->setEnabled(selected);
            FActions.value(QStringLiteral("actEditCut"))->setEnabled(selected && editable);
            FActions.value(QStringLiteral("actEditDelete"))->setEnabled(selected && editable);
            // Unlike the Paste rule, this looks neither at the clipboard nor for a model window.
            FActions.value(QStringLiteral("actEditPaste"))->setEnabled(editable);
            FActions.value(QStringLiteral("actEditSelectAll"))->setEnabled(true);
        } else if (focus->inherits("QLineEdit") || focus->inherits("QPlainTextEdit") ||
                   focus->inherits("QTextEdit")) {
            FActions.value(QStringLiteral("actEditCopy"))->setEnabled(hasSel);
            FActions.value(QStringLiteral("actEditCut"))->setEnabled(hasSel && !readOnly);
            FActions.value(QStringLiteral("actEditDelete"))->setEnabled(hasSel && !readOnly);
            FActions.value(QStringLiteral("actEditPaste"))->setEnabled(!readOnly);
            FActions.value(QStringLiteral("actEditSelectAll"))->setEnabled(true);
        }
    }
    // The tablespace command speaks of file groups for SQL Server.
    QAction *tbs = FActions.value(QStringLiteral("actModelTBS"));
    // Set again on each pass, because changing the active window can change the target database.
    // QAction ignores a text equal to its present one, so an unchanged caption causes no update.
    const bool sqlServer = w && w->Model()->Instance()->DBOption.DBType == dtSQLServer;
    tbs->setText(sqlServer ? QStringLiteral("ファイルグループリスト(&S)")
                           : QStringLiteral("表領域リスト(&S)"));
    tbs->setToolTip(sqlServer ? QStringLiteral("ファイルグループリスト") : QStringLiteral("表領域リスト"));
    tbs->setStatusTip(sqlServer ? QStringLiteral("ファイルグループの一覧画面を表示します。")
                                : QStringLiteral("表領域の一覧画面を表示します。"));
}

// --- Drops and shutdown ---

void TfrmMain::dragEnterEvent(QDragEnterEvent *event)
{
    // Accepts any list of URLs; OpenDroppedFiles later picks out those that are local files.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent *event)
{
    // Copied out before the files are opened, since the MIME data belongs to the drag and not to
    // this window.
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    OpenDroppedFiles(urls);
}

void TfrmMain::OpenDroppedFiles(const QList<QUrl> &urls)
{
    for (const QUrl &u : urls) {
        if (!u.isLocalFile())
            continue;
        // Each file has its own try block, so one that fails does not keep the rest from opening.
        // OpenStartupFiles, by contrast, stops at the first failure.
        try {
            // Within the loop this matters mostly for the first file, which takes the place of an
            // untouched empty model. A file just loaded stays open as long as it holds an entity.
            CloseEmptyActiveWindow();
            LoadFile(u.toLocalFile());
        } catch (const EAbort &) {
        } catch (const std::exception &e) {
            MsgBox(QString::fromUtf8(e.what()), MB_OK | MB_ICONERROR);
        }
    }
    // Run once at the end; it gives the ticked tool to the canvas of the window left active.
    actDiagramExecute();
}

// A settings store that cannot be written would lose every change of this
// session without a word: the user hears of it once, before the program goes.
void TfrmMain::FormClose()
{
    // Clears up delete backups at the end of the session as FormCreate does at its start.
    SweepDeleteBackups();
    // One module failing to close leaves the others and the saves below to run.
    DisconnectAll();
    bool stored = true;
    try {
        // A failure here is passed over and does not touch stored, so it cannot keep the options
        // and the recent files from being saved.
        SaveLayout();
    } catch (...) {
    }
    try {
        stored = SaveOptions();
    } catch (...) {
        stored = false;
    }
    try {
        // The call stands before && on purpose: with stored first, a failure of the options would
        // skip saving the recent files.
        stored = SaveRecentFiles() && stored;
    } catch (...) {
        stored = false;
    }
    // The flag limits the message to one, should the window be closed more than once.
    if (!stored && !m_settingsErrorShown) {
        m_settingsErrorShown = true;
        MsgBox(gRegistry->SaveErrorMessage(), MB_OK | MB_ICONERROR);
    }
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // Each modified model asks before the program goes, all of them before
    // any window closes, so a Cancel on the last still keeps every one.
    for (TfrmERD *w : ModelWindows())
        if (!w->FormCloseQuery()) {
            event->ignore();
            return;
        }
    // Runs after every model has agreed to close. The model windows are not closed here; the
    // destructor deletes them without asking again.
    FormClose();
    event->accept();
}
