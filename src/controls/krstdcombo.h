#pragma once
// The program's combo boxes: change tracking, the input colour rule, field
// movement and a read-only mode; TkrComboBoxTC adds a colour swatch per item.

#include "common/krtypes.h"
#include "controls/kreditcmd.h"
#include "controls/krstdctl.h"

#include <QColor>
#include <QComboBox>
#include <QStringList>

#include <optional>

class TkrComboBox : public QComboBox,
                    public TkrEditCommandTarget,
                    public TkrFieldState<QString>,
                    public TkrRequiredColors
{
    Q_OBJECT
    Q_PROPERTY(QString SaveValue READ SaveValue WRITE SetSaveValue)
    Q_PROPERTY(bool AutoSave READ AutoSave WRITE SetAutoSave)
    Q_PROPERTY(bool WantArrow READ WantArrow WRITE SetWantArrow)
    Q_PROPERTY(bool WantReturns READ WantReturns WRITE SetWantReturns)
    Q_PROPERTY(bool WantTabs READ WantTabs WRITE SetWantTabs)
    Q_PROPERTY(bool Required READ Required WRITE SetRequired)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool IsChanged READ IsChanged)
    Q_PROPERTY(bool IsNull READ IsNull)

public:
    explicit TkrComboBox(QWidget *parent = nullptr);

    void Save() { FSaveValue = currentText(); }
    bool IsChanged() const { return currentText() != FSaveValue; }
    bool IsNull() const;

    // Stored only: the colour follows at the next text, index, enabled or
    // read-only change.
    bool Required() const { return FRequired; }
    void SetRequired(bool v) { FRequired = v; }
    // The list may still be dropped down to look at; nothing chosen sticks.
    // Set it after making the box editable or not.
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v);

    // Item index when the box last received the focus.
    int OldItemIndex() const { return FOldItemIndex; }

    // Adds an item carrying a caller-owned object; returns its index.
    int AddItemObject(const QString &text, void *object);
    // The object of an item (none out of range or without one).
    void *ItemObject(int index) const;
    void *SelObject() const { return ItemObject(currentIndex()); }

    QColor Color() const { return FColor; }

    void showPopup() override;
    void hidePopup() override;
    bool EditCommand(TkrEditCommand command) override;

Q_SIGNALS:
    // After a text or selection change (the text kept across a drop-down
    // included), once the box's own handling is done.
    void OnChange();
    // Before the list drops down: the place to refill the items. The text is
    // kept across it.
    void OnDropDown();

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void changeEvent(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void UpdateStateColor();

private:
    void Change();
    void restoreItem();

    bool FRequired = false;
    bool FShowing = false;
    bool FReadOnly = false;
    int FOldItemIndex = 0;
    int FDropIndex = -1; // item shown when the list dropped down
    QColor FColor;
};

// A choice whose items carry a colour swatch (the DB mapping choice): add
// items through AddItemTC / AddItemTOC so the colours stay in step.
class TkrComboBoxTC : public TkrComboBox
{
    Q_OBJECT

public:
    explicit TkrComboBoxTC(QWidget *parent = nullptr);

    // A negative colour gives an item without a swatch. Returns the index.
    int AddItemTC(const QString &text, TColor color);
    int AddItemTOC(const QString &text, void *object, TColor color);
    // Items, text and colours.
    void Clear();
    // Items and colours; the text stays.
    void ClearItems();

    // Colour names, one per item added through the two calls above.
    const QStringList &ItemColors() const { return FItemColors; }
    // The swatch colour of an item; none for an empty entry, an empty
    // caption or a name that reads as no colour.
    std::optional<QColor> ItemSwatch(int index) const;
    // Draws an item as the list and the closed box show it.
    void DrawItem(QPainter &painter, int index, const QRect &rect) const;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QStringList FItemColors; // parallel to the items
};
