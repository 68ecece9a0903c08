/*
 * Builds a text from a format and a list of arguments in one pass over the format. Plain
 * characters are copied; at a percent sign the parts are read in a fixed order (index, minus,
 * width, precision, type), the argument is checked and turned into a piece, and the piece is
 * padded and appended. One argument position runs through the whole call, moved on by each
 * argument taken and set by an index. A mismatch throws, so a partly filled text is not returned.
 */
#include "platform/krformat.h"

#include "platform/abort.h"

#include <algorithm>
#include <cmath>

namespace {

[[noreturn]] void formatError(const QString &format)
{
    throw EkrFormatError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
}

bool isIntegerType(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isFloatType(const QVariant &v)
{
    // Integers pass too, so an int 2 given for "%f" is written as 2.00 rather than refused.
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float || isIntegerType(v);
}

bool isTextType(const QVariant &v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QChar ||
           v.typeId() == QMetaType::QByteArray;
}

// Digits with a comma every three places, as "%n" writes them.
QString groupThousands(const QString &digits)
{
    QString out;
    const int n = int(digits.size());
    out.reserve(n + n / 3);
    for (int i = 0; i < n; ++i) {
        // A comma goes before a digit when the digits left, itself included, are a multiple of
        // three: 1234567 has n = 7, so commas come at i = 1 and i = 4, giving 1,234,567. The text
        // must hold no sign or point.
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

} // namespace

QString krFormat(const QString &format, const QVariantList &args)
{
    QString out;
    out.reserve(format.size() + 16);
    qsizetype argIndex = 0;
    const qsizetype len = format.size();

    auto takeArg = [&]() -> const QVariant & {
        if (argIndex >= args.size())
            formatError(format);
        return args.at(argIndex++);
    };
    // Reads a width or precision at pos. A "*" takes the next argument, so the arguments for width
    // and precision come before the value's own. Digits stop above 100000, long before the int
    // could overflow. Without either, value is 0 and pos stays.
    auto readNumber = [&](qsizetype &pos, int &value) -> bool {
        if (pos < len && format.at(pos) == QLatin1Char('*')) {
            const QVariant &v = takeArg();
            if (!isIntegerType(v))
                formatError(format);
            value = v.toInt();
            ++pos;
            return true;
        }
        bool any = false;
        value = 0;
        while (pos < len && format.at(pos).isDigit() && format.at(pos).unicode() < 128) {
            value = value * 10 + (format.at(pos).unicode() - '0');
            if (value > 100000)
                formatError(format);
            ++pos;
            any = true;
        }
        return any;
    };

    for (qsizetype i = 0; i < len; ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        qsizetype pos = i + 1;
        if (pos >= len)
            formatError(format);
        if (format.at(pos) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            i = pos;
            continue;
        }
        // Optional argument index "n:" (a number followed by a colon).
        {
            // The digits are read ahead with p and count as an index only if a colon follows;
            // otherwise pos has not moved and they are read again as the width. The index counts
            // from 0 and later arguments go on from it: "%1:s %s" takes arguments 1 and 2.
            qsizetype p = pos;
            int value = 0;
            bool any = false;
            while (p < len && format.at(p).unicode() >= '0' && format.at(p).unicode() <= '9') {
                value = value * 10 + (format.at(p).unicode() - '0');
                if (value > 100000)
                    formatError(format);
                ++p;
                any = true;
            }
            if (any && p < len && format.at(p) == QLatin1Char(':')) {
                argIndex = value;
                pos = p + 1;
            }
        }
        bool left = false;
        if (pos < len && format.at(pos) == QLatin1Char('-')) {
            left = true;
            ++pos;
        }
        int width = 0;
        readNumber(pos, width);
        int precision = -1;
        if (pos < len && format.at(pos) == QLatin1Char('.')) {
            ++pos;
            int p = 0;
            // A point without digits means precision 0: "%.s" gives an empty text.
            readNumber(pos, p);
            precision = p;
        }
        if (pos >= len)
            formatError(format);
        const QChar type = format.at(pos).toLower();
        QString piece;
        switch (type.unicode()) {
        case 'd':
        case 'u': {
            const QVariant &v = takeArg();
            if (!isIntegerType(v))
                formatError(format);
            qint64 value = v.toLongLong();
            // A negative value is written as its low 32 bits read unsigned: -1 gives 4294967295.
            if (type == QLatin1Char('u') && value < 0)
                value = qint64(quint32(value));
            const bool negative = value < 0;
            // The sign is taken off the text, as negating the smallest 64-bit value would
            // overflow. Precision counts digits without the sign: -7 with "%.3d" gives -007.
            QString digits = QString::number(value).remove(QLatin1Char('-'));
            if (precision > digits.size())
                digits = QString(precision - digits.size(), QLatin1Char('0')) + digits;
            piece = negative ? QLatin1Char('-') + digits : digits;
            break;
        }
        case 'x': {
            const QVariant &v = takeArg();
            if (!isIntegerType(v))
                formatError(format);
            piece = QString::number(v.toULongLong(), 16).toUpper();
            // An int would be widened to 64 bits, so -1 is written as FFFFFFFF here and not as
            // sixteen F.
            if (v.toLongLong() < 0 && v.typeId() == QMetaType::Int)
                piece = QString::number(quint32(v.toInt()), 16).toUpper();
            if (precision > piece.size())
                piece = QString(precision - piece.size(), QLatin1Char('0')) + piece;
            break;
        }
        case 's': {
            const QVariant &v = takeArg();
            if (!isTextType(v))
                formatError(format);
            piece = v.toString();
            if (precision >= 0 && precision < piece.size())
                piece.truncate(precision);
            break;
        }
        case 'f':
        case 'e':
        case 'g':
        case 'n':
        case 'm': {
            const QVariant &v = takeArg();
            if (!isFloatType(v))
                formatError(format);
            const double value = v.toDouble();
            if (type == QLatin1Char('f')) {
                piece = QString::number(value, 'f', precision < 0 ? 2 : precision);
            } else if (type == QLatin1Char('e')) {
                // Precision counts all digits here, one of them before the point: "%.3e" writes
                // 1234.5 as 1.23E+03.
                piece = QString::number(value, 'E', precision < 0 ? 14 : qMax(0, precision - 1));
            } else if (type == QLatin1Char('g')) {
                piece = QString::number(value, 'g', precision < 0 ? 15 : qMax(1, precision));
            } else {
                const QString fixed = QString::number(std::fabs(value), 'f', precision < 0 ? 2 : precision);
                const qsizetype dot = fixed.indexOf(QLatin1Char('.'));
                const QString intPart = dot < 0 ? fixed : fixed.left(dot);
                const QString fracPart = dot < 0 ? QString() : fixed.mid(dot);
                piece = groupThousands(intPart) + fracPart;
                // The sign is put back when a digit other than 0 is left after rounding: -0.001
                // gives 0.00, not -0.00.
                const bool nonZero = std::any_of(fixed.cbegin(), fixed.cend(), [](QChar ch) {
                    return ch.unicode() >= '1' && ch.unicode() <= '9';
                });
                if (value < 0 && nonZero)
                    piece.prepend(QLatin1Char('-'));
            }
            break;
        }
        case 'p': {
            const QVariant &v = takeArg();
            piece = QString::number(v.toULongLong(), 16).toUpper().rightJustified(16, QLatin1Char('0'));
            break;
        }
        default:
            formatError(format);
        }
        // The padding is blanks, also for numbers; a longer piece is not cut, and a negative width
        // from "*" pads nothing.
        if (piece.size() < width)
            piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
        out += piece;
        i = pos;
    }
    return out;
}
