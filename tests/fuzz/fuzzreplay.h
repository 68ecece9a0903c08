#pragma once
// The replay side of the fuzz targets: a fixed generator, byte mutations and a
// main that replays the files and folders named on the command line. Built
// without libFuzzer only.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>

// A small fixed generator: the same variants on every run.
struct KrFuzzLcg
{
    std::uint64_t s;
    std::uint32_t next()
    {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return std::uint32_t(s >> 33);
    }
    qsizetype below(qsizetype n) { return n <= 0 ? 0 : qsizetype(next() % std::uint64_t(n)); }
};

// One to four edits: a flipped byte, a dropped or repeated stretch, a token
// put in, a changed digit.
template <std::size_t N> void krFuzzMutate(QByteArray &b, KrFuzzLcg &rng, const char *const (&tokens)[N])
{
    const int edits = 1 + int(rng.below(4));
    for (int k = 0; k < edits && !b.isEmpty(); ++k) {
        const qsizetype at = rng.below(b.size());
        switch (rng.below(5)) {
        case 0: // flip a byte
            b[at] = char(b[at] ^ char(1 << rng.below(8)));
            break;
        case 1: // drop a stretch
            b.remove(at, 1 + rng.below(64));
            break;
        case 2: // repeat a stretch
            b.insert(at, b.mid(rng.below(b.size()), 1 + rng.below(256)));
            break;
        case 3: // put in a token
            b.insert(at, tokens[rng.below(qsizetype(N))]);
            break;
        default: // change a digit
            for (qsizetype j = at; j < b.size(); ++j)
                if (b[j] >= '0' && b[j] <= '9') {
                    b[j] = char('0' + rng.below(10));
                    break;
                }
        }
    }
}

// When the current input's share of the replay's time ends (never, unless
// KR_FUZZ_SECONDS bounds the replay), and the mutated copies left out for it.
inline QDeadlineTimer &krFuzzInputDeadline()
{
    static QDeadlineTimer deadline(QDeadlineTimer::Forever);
    return deadline;
}
inline qint64 &krFuzzLeftOut()
{
    static qint64 count = 0;
    return count;
}

// Runs the input, the input cut short at `cuts` places and `mutations`
// mutated copies of it; returns the generator for further variants. The
// input and its cut copies always run; mutated copies stop at the input's
// deadline.
template <std::size_t N, typename Run>
KrFuzzLcg krFuzzVariants(const QByteArray &bytes, int cuts, int mutations, const char *const (&tokens)[N],
                         Run run)
{
    run(bytes);
    for (int i = 1; i < cuts; ++i)
        run(bytes.left(bytes.size() * i / cuts));
    KrFuzzLcg rng{std::uint64_t(bytes.size()) * 2654435761ULL + 1};
    for (int i = 0; i < mutations; ++i) {
        if (krFuzzInputDeadline().hasExpired()) {
            krFuzzLeftOut() += mutations - i;
            break;
        }
        QByteArray b = bytes;
        krFuzzMutate(b, rng, tokens);
        run(b);
    }
    return rng;
}

// krFuzzVariants with a check that needs no more than the bytes; returns the
// count of inputs it ran.
template <std::size_t N, typename Check>
int krFuzzCountVariants(const QByteArray &bytes, int cuts, int mutations, const char *const (&tokens)[N],
                        Check check)
{
    int runs = 0;
    krFuzzVariants(bytes, cuts, mutations, tokens, [&](const QByteArray &b) {
        check(b);
        ++runs;
    });
    return runs;
}

// Replays every file named, or found below a folder named, that matches the
// filters, then the inputs `more` makes; prints the count of inputs. `replay`
// returns the inputs it ran.
inline int krFuzzReplayMain(int argc, char **argv, const char *program, const QStringList &filters,
                            int (*replay)(const QByteArray &), QList<QByteArray> (*more)() = nullptr)
{
    QCoreApplication app(argc, argv);
    QStringList files;
    for (const QString &arg : app.arguments().mid(1)) {
        if (QFileInfo(arg).isDir()) {
            QDirIterator it(arg, filters, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
        } else {
            files << arg;
        }
    }
    files.sort();
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: %s FILE-OR-FOLDER...\n", program);
        return 2;
    }
    // KR_FUZZ_SECONDS bounds the whole replay: each input gets an even share
    // of the time still left, so a slow machine runs fewer mutated copies of
    // every file rather than none of the last ones.
    const qint64 budget = qEnvironmentVariableIntValue("KR_FUZZ_SECONDS") * qint64(1000);
    QElapsedTimer clock;
    clock.start();
    const qsizetype slots = files.size() + (more ? 1 : 0);
    qsizetype slot = 0;
    auto share = [&] {
        if (budget > 0)
            krFuzzInputDeadline() =
                QDeadlineTimer(std::max<qint64>(0, (budget - clock.elapsed()) / std::max<qsizetype>(1, slots - slot)));
        ++slot;
    };
    int runs = 0;
    for (const QString &path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 2;
        }
        share();
        runs += replay(f.readAll());
    }
    if (more) {
        share();
        for (const QByteArray &input : more())
            runs += replay(input);
    }
    std::printf("%lld files, %d inputs", static_cast<long long>(files.size()), runs);
    if (krFuzzLeftOut() > 0)
        std::printf(", %lld mutated copies left out for time", static_cast<long long>(krFuzzLeftOut()));
    std::printf("\n");
    return 0;
}
