#include "platformgui/krapplication.h"

#include "platform/abort.h"
#include "platform/msgbox.h"

#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

TkrApplication::TkrApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool TkrApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const EAbort &) {
        return false;
    } catch (const std::exception &error) {
        ShowException(error);
        return false;
    } catch (...) {
        MsgBox(krInternalErrorText(), MB_OK | MB_ICONERROR);
        return false;
    }
}

void TkrApplication::ShowException(const std::exception &error)
{
    const auto *own = dynamic_cast<const EkrError *>(&error);
    const QString text = own ? own->message() : QString::fromLocal8Bit(error.what());
    MsgBox(text, MB_OK | MB_ICONERROR);
}

namespace {

// The SQL memo's context menu has the same English texts as Qt's edit
// controls, and no Japanese file of its own: it borrows theirs. Lives as a
// child of the translator it borrows from.
class TkrMemoMenuTranslator : public QTranslator
{
public:
    explicit TkrMemoMenuTranslator(QTranslator *qtTexts)
        : QTranslator(qtTexts)
    {
    }
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        if (qstrcmp(context, "QsciScintilla") != 0)
            return {};
        return static_cast<const QTranslator *>(parent())->translate("QLineEdit", sourceText, disambiguation,
                                                                     n);
    }
    bool isEmpty() const override { return false; }
};

} // namespace

bool krLoadQtTranslations()
{
    // Owned by the application object, so it goes with it.
    static QPointer<QTranslator> installed;
    if (installed)
        return true;
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    QCoreApplication::installTranslator(new TkrMemoMenuTranslator(translator));
    installed = translator;
    return true;
}
