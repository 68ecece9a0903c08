#pragma once
// The grid's in-place editor: a line edit with an optional ellipsis button or
// pick list, that completes typed and input-method text from the pick list.

#include "controls/krgrid.h"

#include <QLineEdit>
#include <QPointer>

class QListWidget;
class QToolButton;

class TkrInplaceEditor : public QLineEdit
{
    Q_OBJECT

public:
    explicit TkrInplaceEditor(TkrStringGrid *grid); // a child of the grid's viewport
    ~TkrInplaceEditor() override;

    TkrStringGrid *Grid() const { return m_grid; }
    TEditStyle EditStyle() const { return m_editStyle; }
    void SetEditStyle(TEditStyle style);
    // 0 and -1: no limit.
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int value);
    TEditCharCase CharCase() const { return m_charCase; }
    void SetCharCase(TEditCharCase value);

    // The pick list as a popup window; filled through OnGetPickListitems.
    QListWidget *PickList() const { return m_pickList; }
    bool ListVisible() const;
    int DropDownRows() const { return m_dropDownRows; }
    void DropDown();
    void CloseUp(bool accept);
    QToolButton *EditButton() const { return m_button; }

    // Stores the text into the current cell when it differs from it.
    void InputComplite();
    // The paste command: multi-cell text goes to the grid's key handler as Ctrl+V.
    void Paste();
    void DoEditButtonClick();

    // Hidden scratch buffer for assembling input-method text.
    QLineEdit *NihongoTxt() const { return m_nihongoTxt; }
    bool ListDownFlg() const { return m_listDownFlg; }

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TkrStringGrid;
    // Loads the current cell and prepares the editor for it.
    void UpdateContents();
    // Key handling of the editor itself; true when the key was consumed.
    bool KeyDown(int key, Qt::KeyboardModifiers mods);
    // Character handling: grid, completion, then insertion (unless consumed).
    void TypeChar(const QString &ch, bool throughGrid);
    bool CompleteTyped(QChar ch);
    QStringList FillPickList();
    void ImeCompositionResult(const QString &result);
    void LayoutButton();

    TkrStringGrid *m_grid; // not owned: the grid owns this editor
    TEditStyle m_editStyle = esSimple;
    int m_maxLength = 0;
    TEditCharCase m_charCase = ecNormal;
    int m_dropDownRows = 20;
    QToolButton *m_button = nullptr;   // owned (child)
    QListWidget *m_pickList = nullptr; // owned (child popup)
    QLineEdit *m_nihongoTxt = nullptr; // owned (hidden child)
    bool m_listDownFlg = false;
};
