#pragma once
// "オプション": the application-wide options, the main window's shortcuts and
// the way to the user reserved-word lists.

#include <QDialog>
#include <QHash>

#include <functional>
#include <vector>

#include "common/kroption.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QTableWidget;
class TfraDBOption;
class TfraShowOption;
class TfrmMain;
class TkrComboBox;
class TkrNumEdit;
class TkrTreeView;

class TfrmOption : public QDialog
{
    Q_OBJECT

public:
    // owner holds the commands (QAction children by name) whose keys the
    // shortcut page edits; main, when given, decides the model buttons and
    // receives the settings that act on open windows.
    explicit TfrmOption(QWidget *owner, TfrmMain *main = nullptr);

    // The whole life of the dialog; true after OK.
    static bool ShowWindow(TfrmMain *main);
    // Opens the model-properties dialog of the active model at a page
    // (1 display, 2 database); none is installed until that dialog exists.
    static std::function<void(TfrmMain *, int page)> ModelProperties;
    // Picks a folder or a file for the folder page, starting at a path;
    // an empty result keeps the edit. Tests replace them.
    static std::function<QString(QWidget *, const QString &start)> FolderDialog;
    static std::function<QString(QWidget *, const QString &title, const QString &filter,
                                 const QString &start)>
        FileDialog;

    // Record to controls; controls to record, store and apply. SetValues
    // returns false when the settings store could not be written (told).
    void GetValues();
    bool SetValues();

    // One key on the selected shortcut row, as typed.
    void ShortcutKey(int key, Qt::KeyboardModifiers modifiers);
    // A radio group by its name ("rdoDiagramMode" ...).
    QButtonGroup *RadioGroup(const QString &name) const { return FGroups.value(name); }
    QTabWidget *Pages() const { return pagOption; }
    TkrTreeView *ShortcutTree() const { return lstShortCut; }
    TfraShowOption *ShowFrame() const { return fraShowOption; }
    TfraDBOption *DBFrame() const { return fraDBOption; }
    QTableWidget *CustomGrid() const { return grdCustom; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Binding
    {
        std::function<void(const TkrOption &)> get;
        std::function<void(TkrOption &)> set;
    };
    QWidget *BuildDiagramPage();
    QWidget *BuildOperationPage();
    QWidget *BuildObjectPage();
    QWidget *BuildRelationPage();
    QWidget *BuildShortcutPage();
    QWidget *BuildDatabasePage();
    QWidget *BuildFolderPage();
    QWidget *BuildCustomPage();
    QWidget *BuildOtherPage();
    void FillCustom();
    void StoreCustom();
    QWidget *RadioBox(const char *name, const QString &caption, const QStringList &items, QWidget *parent);
    QCheckBox *Check(const char *name, const QString &caption, QWidget *parent);
    template <class T> void BindIndex(QButtonGroup *group, T TkrOption::*field);
    template <class T> void BindIndex(QComboBox *combo, T TkrOption::*field);
    // A spin box or slider.
    template <class W> void BindValue(W *control, int TkrOption::*field);
    void BindCheck(QCheckBox *box, bool TkrOption::*field);
    void BindText(QLineEdit *edit, QString TkrOption::*field);
    void BindNumber(TkrNumEdit *edit, int TkrOption::*field);
    void FillShortcuts();
    void ApplyToWindows(bool showAttrChanged);

    QWidget *FOwner;
    TfrmMain *FMain;
    std::vector<Binding> FBindings;
    QHash<QString, QButtonGroup *> FGroups;
    QTabWidget *pagOption;
    TfraShowOption *fraShowOption;
    TfraDBOption *fraDBOption;
    QCheckBox *chkShowAttr;
    TkrComboBox *cmbAttrDataType;
    QButtonGroup *FPKeyType, *FFKeyType, *FIndexType;
    TkrTreeView *lstShortCut;
    QTableWidget *grdCustom;
    QComboBox *cmbDatabaseType;
    QPushButton *btnModelDiagram, *btnModelDB;
    QList<QLineEdit *> FFolders;
};
