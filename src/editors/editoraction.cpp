#include "editors/editoraction.h"

#include <QAction>
#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

#include "controls/formgeometry.h"
#include "controls/krhhelp.h"
#include "controls/krimagelist.h"

// An action named for the window tests; the hint is "short|long".
QAction *NewEditorAction(QWidget *owner, const char *name, const QString &caption, const QString &hint, int image)
{
    auto *a = new QAction(caption, owner);
    a->setObjectName(QLatin1String(name));
    a->setProperty("Hint", hint);
    a->setToolTip(hint.section(u'|', 0, 0));
    a->setStatusTip(hint.section(u'|', 1));
    if (image >= 0)
        SetButtonImage(a, image);
    return a;
}

// "OK" (the default button), "キャンセル" (rejects) and "ヘルプ" (the page
// of the form's help context), right-aligned at the end of layout.
TkrDialogButtons AddOkCancelHelpRow(QDialog *form, QBoxLayout *layout)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton *ok = AddNamedButton(form, buttons, "btnOk", QStringLiteral("OK"));
    ok->setDefault(true);
    QPushButton *cancel = AddNamedButton(form, buttons, "btnCancel", QStringLiteral("キャンセル"));
    QPushButton *help = AddNamedButton(form, buttons, "btnHelp", QStringLiteral("ヘルプ"));
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, form, &QDialog::reject);
    QObject::connect(help, &QPushButton::clicked, form, [form] { ShowHelpContext(quintptr(HelpContextOf(form))); });
    return {ok, cancel};
}
