// Feeds arbitrary bytes to the model-file reader. A file that reads must also
// save, read back and save again to the same bytes.
//
// Built with libFuzzer (KR_LIBFUZZER) it is an ordinary fuzz target. Otherwise
// its own main replays the files and folders named on the command line, each
// file also cut short and mutated in a fixed, repeatable way.
#include <QByteArray>
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "model/modelfile.h"
#include "platform/abort.h"

namespace {

// The document as the full XML reader alone reads it: the same refusal or the
// same content as the usual load.
void CheckFullReaderAgrees(const QByteArray &bytes, const TkrModelDocumentData *doc, const QString &error)
{
    TkrModelDocumentData full;
    try {
        full = LoadModelDocumentBytesFullReader(bytes);
    } catch (const EkrError &e) {
        if (doc || e.message() != error) {
            std::fprintf(stderr, "the readers disagree: %s / %s\n", qPrintable(error), e.what());
            std::abort();
        }
        return;
    }
    if (!doc || ModelDocumentBytes(*doc) != ModelDocumentBytes(full) || doc->Warnings != full.Warnings ||
        doc->OtherElements != full.OtherElements) {
        std::fprintf(stderr, "the readers disagree: %s\n", doc ? "different content" : qPrintable(error));
        std::abort();
    }
}

void CheckOne(const QByteArray &bytes)
{
    TkrModelDocumentData doc;
    try {
        doc = LoadModelDocumentBytes(bytes);
    } catch (const EkrError &e) {
        CheckFullReaderAgrees(bytes, nullptr, e.message());
        return; // refused with a message: fine
    }
    CheckFullReaderAgrees(bytes, &doc, QString());
    const QByteArray first = ModelDocumentBytes(doc);
    QByteArray second;
    try {
        second = ModelDocumentBytes(LoadModelDocumentBytes(first));
    } catch (const EkrError &e) {
        std::fprintf(stderr, "a saved file does not read back: %s\n", e.what());
        std::abort();
    }
    if (second != first) {
        std::fprintf(stderr, "a saved file changes when saved again\n");
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    CheckOne(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}

#ifndef KR_LIBFUZZER

#include "fuzzreplay.h"

namespace {

const char *const kTokens[] = {"<",
                               ">",
                               "\"",
                               "&",
                               "&amp;",
                               "/>",
                               "</ENTITY>",
                               "ID=\"0\" ",
                               "ID=\"-1\" ",
                               "ID=\"99999999999999999999\" ",
                               "<ENTITY ID=\"1\">",
                               "<RELATION ID=\"2\" P-ENTITY=\"1\" C-ENTITY=\"1\"/>",
                               "DBTYPE=\"255\" ",
                               "ERD-VERSION=\"1\" ",
                               "\xff\xfe",
                               "<![CDATA[x]]>",
                               "<!-- c -->"};

int Replay(const QByteArray &bytes)
{
    // Cut short at a spread of places, and mutated.
    return krFuzzCountVariants(bytes, 40, 200, kTokens, CheckOne);
}

} // namespace

int main(int argc, char **argv)
{
    return krFuzzReplayMain(argc, argv, "fuzz_modelfile", {}, Replay);
}

#endif
