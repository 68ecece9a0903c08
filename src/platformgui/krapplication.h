#pragma once
// The application object: the last catcher of exceptions raised in event
// handlers. A silent abort ends there quietly; any other exception shows its
// text in an error box, and the program goes on.

#include <QApplication>

#include <exception>

class TkrApplication : public QApplication
{
public:
    TkrApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Shows the text of an exception in the standard error box.
    static void ShowException(const std::exception &error);
};

// Installs Qt's own Japanese texts (standard buttons, the context menus of
// the edit controls and of the SQL memo) from the translations folder of the Qt installation. Once,
// after the application object exists; false when the file is missing.
bool krLoadQtTranslations();
