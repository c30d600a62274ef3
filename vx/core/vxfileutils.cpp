// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vxfileutils.h"
#include "vxcorelogging_p.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <limits>

namespace {

struct NameParts {
    QString stem;      //!< without the extension and without a " (N)" ending
    QString extension; //!< with its leading dot, or empty
    qint64 number = 0; //!< N of a " (N)" ending, 0 if there is none
};

// Compression suffixes that belong with the suffix before them: "a.tar.gz", not "a.tar (1).gz".
bool isCompressionSuffix(QStringView suffix)
{
    static const char *const suffixes[] = {"gz", "bz2", "xz", "zst", "lz", "lzma", "lz4", "z", "br"};
    for (const char *known : suffixes) {
        if (suffix.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isShortWord(QStringView text)
{
    return !text.isEmpty() && text.size() <= 4
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

NameParts splitName(const QString &name)
{
    NameParts parts;
    // A leading dot makes a hidden name, and a trailing one no extension.
    qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0 && dot < name.size() - 1) {
        if (isCompressionSuffix(QStringView(name).mid(dot + 1))) {
            const qsizetype inner = name.lastIndexOf(u'.', dot - 1);
            if (inner > 0 && isShortWord(QStringView(name).mid(inner + 1, dot - inner - 1)))
                dot = inner;
        }
        parts.stem = name.left(dot);
        parts.extension = name.mid(dot);
    } else {
        parts.stem = name;
    }

    // "contact (3)" counts on from 3.
    if (parts.stem.endsWith(u')')) {
        const qsizetype open = parts.stem.lastIndexOf(QLatin1String(" ("));
        if (open > 0) {
            const QStringView digits = QStringView(parts.stem).mid(open + 2, parts.stem.size() - open - 3);
            bool ok = false;
            const qint64 number = digits.toLongLong(&ok);
            if (ok && number >= 0 && !digits.isEmpty() && digits.front().isDigit()) {
                parts.number = number;
                parts.stem.truncate(open);
            }
        }
    }
    return parts;
}

bool isTaken(const QDir &dir, const QString &name)
{
    // A dangling symbolic link counts: writing through it would create its target elsewhere.
    const QFileInfo info(dir.filePath(name));
    return info.exists() || info.isSymLink();
}

} // namespace

QString VxFileUtils::suggestName(const QUrl &baseURL, const QString &oldName)
{
    if (!baseURL.isLocalFile()) {
        qCWarning(lcVxFileUtils) << "can only suggest names in local folders, not in:" << baseURL.toDisplayString();
        return QString();
    }
    if (oldName.isEmpty() || oldName == QLatin1String(".") || oldName == QLatin1String("..")
        || oldName.contains(u'/') || oldName.contains(QDir::separator()) || oldName.contains(QChar(0))) {
        qCWarning(lcVxFileUtils) << "not a file name:" << oldName;
        return QString();
    }

    const QDir dir(baseURL.toLocalFile());
    if (!isTaken(dir, oldName))
        return oldName;

    const NameParts parts = splitName(oldName);
    const auto candidate = [&parts](qint64 number) {
        return QString(parts.stem + QLatin1String(" (") + QString::number(number) + u')' + parts.extension);
    };
    const auto taken = [&](qint64 number) { return isTaken(dir, candidate(number)); };

    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 4;
    qint64 low = parts.number + 1;
    if (low > limit) {
        qCWarning(lcVxFileUtils) << "no free name left for:" << oldName;
        return QString();
    }
    if (!taken(low))
        return candidate(low);

    // Numbered names are mostly taken one after the other: double the step until a free
    // number turns up, then close in on the end of the taken run. Invariant: low taken, high free.
    qint64 high = low;
    for (qint64 step = 1;; step *= 2) {
        if (low > limit - step) {
            qCWarning(lcVxFileUtils) << "no free name left for:" << oldName;
            return QString();
        }
        high = low + step;
        if (!taken(high))
            break;
        low = high;
    }
    while (high - low > 1) {
        const qint64 middle = low + (high - low) / 2;
        if (taken(middle))
            low = middle;
        else
            high = middle;
    }
    return candidate(high);
}
