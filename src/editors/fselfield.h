#pragma once
// The column picker: lists an entity's attributes and returns the column
// names of the chosen ones.

#include <QDialog>
#include <QStringList>

class TkrEntityInstance;
class TkrListView;
class QPushButton;

class TfrmSelectField : public QDialog
{
    Q_OBJECT

public:
    TfrmSelectField(QWidget *AOwner, TkrEntityInstance *AEntity);

    // Shows the picker modally. With OK, AttrList receives the chosen
    // column names in the list's order; otherwise it stays as it was.
    // Answers the modal result (1 OK, 2 キャンセル).
    static int ShowWindow(QWidget *AOwner, TkrEntityInstance *AEntity, QStringList &AttrList);

    QStringList Chosen() const;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void FillList();
    void UpdateOk();

    TkrEntityInstance *FEntity; // not owned
    TkrListView *lstAttr = nullptr;
    QPushButton *btnOk = nullptr;
};
