#pragma once
// The DB2 buffer-pool editor.

#include "editors/storageeditor.h"

class QComboBox;
class TkrDB2BufferPool;

class TfrmBufferPool : public TfrmStorageEditor
{
    Q_OBJECT

public:
    TfrmBufferPool(QWidget *AOwner, TkrModel *AModel, TkrDB2BufferPool *ABuf);

    // Shows the editor modally for the pool (null: a new one).
    static void ShowWindow(QWidget *AOwner, TkrModel *AModel, TkrDB2BufferPool *ABuf);

    TkrDB2BufferPool *Instance() const { return FInstance; }
    // Fills the controls from the pool (ShowWindow does before showing).
    void Prepare() { ShowData(); }

protected:
    void ShowData() override;
    void SaveData() override;
    bool Exists() const override { return FInstance != nullptr; }
    void DeleteObject() override;
    QString KindName() const override;

private:
    void OnChange();

    TkrDB2BufferPool *FInstance; // not owned
    bool FFilling = false;
    QComboBox *cmbPageSize = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *txtSize = nullptr;
    QLineEdit *txtUnBlockPages = nullptr;
    QLineEdit *txtBlockPages = nullptr;
    QLineEdit *txtBlockSize = nullptr;
};
