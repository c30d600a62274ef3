// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vxtranslatabletext.h"
#include "vxcorelogging_p.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QLocale>
#include <QtCore/QMutex>
#include <QtCore/QStandardPaths>
#include <QtCore/QStringList>
#include <QtCore/QTranslator>

#include <algorithm>
#include <memory>

// Turns a text with its catalogue domain, context and arguments into a translated string, and
// keeps the process-wide lists of translators used for that. The value collects its arguments by
// copying itself; toString() then asks lookUp() for a translation, falls back to the text itself
// and hands the pattern to substitute(). Installed translators and catalogues from disk live in
// one shared Registry, whose mutex is held during look-ups, installs and removals. Catalogues are
// loaded at a domain's first look-up, so installing a translator reads nothing from disk.
class VxTranslatableTextPrivate : public QSharedData
{
public:
    QByteArray domain;
    QByteArray context;
    QByteArray text;
    // Already padded and formatted; entry 0 fills %1.
    QStringList arguments;
};

namespace {

struct Domain {
    QList<QTranslator *> installed;                 //!< the caller's, last installed first
    QList<std::shared_ptr<QTranslator>> catalogues; //!< loaded from disk, ours
    // Also set when nothing was found, so the disk is searched once per domain.
    bool cataloguesLoaded = false;
};

// The mutex guards both hashes, including the lists inside each Domain.
struct Registry {
    // Recursive: a translator may itself ask for a translation.
    QRecursiveMutex mutex;
    // Keyed by the domain name in UTF-8; a look-up or an install creates a missing entry.
    QHash<QByteArray, Domain> domains;
    // One hook per translator, however many domains it is installed in.
    QHash<QObject *, QMetaObject::Connection> watched; //!< installed translators, to their destroyed() hook
};

Q_GLOBAL_STATIC(Registry, registry)

// Domains come from the code, but they end up in file names: keep them plain.
bool isPlainDomain(const QByteArray &domain)
{
    // Refusing a leading dot rules out names such as ".."; slashes and non-ASCII bytes fail the
    // character test below.
    if (domain.isEmpty() || domain.startsWith('.'))
        return false;
    return std::all_of(domain.cbegin(), domain.cend(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
            || c == '.';
    });
}

void loadCatalogues(const QByteArray &name, Domain &domain)
{
    // Set before the early return, so an unusual domain is warned about once and not at each
    // look-up.
    domain.cataloguesLoaded = true;
    if (!isPlainDomain(name)) {
        qCWarning(lcVxI18n) << "not loading catalogues of an unusual domain:" << QString::fromUtf8(name);
        return;
    }
    // The order matters: lookUp() takes the first hit, and the user's own data folder is listed
    // before the system-wide ones.
    const QStringList folders =
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("locale"),
                                  QStandardPaths::LocateDirectory);
    const QLocale locale = QLocale::system();
    for (const QString &folder : folders) {
        auto translator = std::make_shared<QTranslator>();
        if (translator->load(locale, QString::fromLatin1(name), QStringLiteral("_"), folder)) {
            qCDebug(lcVxI18n) << "loaded catalogue" << translator->filePath();
            domain.catalogues.append(std::move(translator));
        }
    }
}

// Runs directly in the thread that deletes the translator. Its QTranslator part is already
// destroyed by then, so the pointer may be compared but not used.
void forgetTranslator(QObject *translator)
{
    Registry *r = registry();
    if (!r)
        return; // the process is ending
    QMutexLocker locker(&r->mutex);
    for (Domain &domain : r->domains)
        domain.installed.removeAll(translator);
    r->watched.remove(translator);
}

// Returns a null string for "no translation", which toString() relies on to fall back to the
// source text.
QString lookUp(const QByteArray &domainName, const QByteArray &context, const QByteArray &text)
{
    Registry *r = registry();
    if (!r || text.isEmpty())
        return QString();
    QMutexLocker locker(&r->mutex);
    // This reference is good only until the hash changes, hence the copies taken below before
    // foreign code runs.
    Domain &domain = r->domains[domainName];
    if (!domain.cataloguesLoaded)
        loadCatalogues(domainName, domain);
    // Copies: a translator that asks for a translation itself may change the registry.
    const QList<QTranslator *> installed = domain.installed;
    // The copied shared pointers also keep the catalogues alive during the loop.
    const QList<std::shared_ptr<QTranslator>> catalogues = domain.catalogues;
    // An empty translation is an unfinished one: the text itself reads better.
    for (const QTranslator *translator : installed) {
        QString translation = translator->translate(context.constData(), text.constData());
        if (!translation.isEmpty())
            return translation;
    }
    for (const auto &translator : catalogues) {
        QString translation = translator->translate(context.constData(), text.constData());
        if (!translation.isEmpty())
            return translation;
    }
    return QString();
}

/*
    Fills %1 to %99 in one pass, so that arguments are never scanned themselves. Two
    digits are read when there are two: "%10" is the tenth argument.
*/
QString substitute(const QString &pattern, const QStringList &arguments)
{
    QString result;
    result.reserve(pattern.size());
    const qsizetype size = pattern.size();
    qsizetype copied = 0;
    for (qsizetype i = 0; i < size; ++i) {
        // A % at the very end has no digit after it and stays literal.
        if (pattern.at(i) != u'%' || i + 1 >= size)
            continue;
        const int first = pattern.at(i + 1).digitValue();
        // Moving on by one character lets the second % of "%%1" start a placeholder, which gives
        // "%" followed by the first argument.
        if (first < 1)
            continue; // %0, "%%", "100%": literal
        int number = first;
        qsizetype length = 2;
        if (i + 2 < size) {
            const int second = pattern.at(i + 2).digitValue();
            if (second >= 0) {
                number = number * 10 + second;
                length = 3;
            }
        }
        // With three arguments "%10" stays as written; it is not read as "%1" and a zero. As
        // copied does not move, the placeholder goes out with the next literal stretch.
        if (number > arguments.size()) {
            qCDebug(lcVxI18n) << "no argument for a placeholder of:" << pattern;
            continue;
        }
        // For "%2, %1" with "Ada" and "Lovelace", the first hit adds nothing and then "Lovelace",
        // the second adds ", " and "Ada": "Lovelace, Ada".
        result += QStringView(pattern).mid(copied, i - copied);
        result += arguments.at(number - 1);
        // One less than the length, because the loop adds the last step itself.
        i += length - 1;
        copied = i + 1;
    }
    // The tail after the last placeholder, or the whole pattern when nothing was filled in.
    result += QStringView(pattern).mid(copied);
    return result;
}

QString padded(const QString &text, int fieldWidth, QChar fillChar)
{
    // Widened before the sign is dropped, so that with a 64-bit qsizetype even the smallest int
    // has a positive counterpart.
    const qsizetype width = qAbs(qsizetype(fieldWidth));
    if (width <= text.size())
        return text;
    const QString fill(width - text.size(), fillChar);
    // "7" padded with zeros becomes "007" for width 3, and "7" with spaces becomes "7  " for width
    // -3.
    return fieldWidth > 0 ? QString(fill + text) : QString(text + fill);
}

// Zeros go between the sign and the digits: "-007", not "00-7".
QString paddedNumber(const QString &number, int fieldWidth, QChar fillChar)
{
    // Negative widths also leave here, since they are below any length; padded() then aligns left.
    if (fillChar != u'0' || fieldWidth <= number.size() || !number.startsWith(u'-'))
        return padded(number, fieldWidth, fillChar);
    // For "-7" and width 4, "7" is padded to the remaining 3 characters, giving "-007".
    return u'-' + padded(number.mid(1), fieldWidth - 1, fillChar);
}

// Makes a deep copy, so the caller's string need not outlive the value; null becomes an empty
// array.
QByteArray bytes(const char *text)
{
    return text ? QByteArray(text) : QByteArray();
}

} // namespace

VxTranslatableText::VxTranslatableText()
    : d(new VxTranslatableTextPrivate)
{
}

VxTranslatableText::VxTranslatableText(const char *domain, const char *context, const char *text)
    : d(new VxTranslatableTextPrivate)
{
    d->domain = bytes(domain);
    d->context = bytes(context);
    d->text = bytes(text);
}

// Defaulted here and not in the header, because QSharedDataPointer needs the complete private
// class to copy or delete it.
VxTranslatableText::VxTranslatableText(const VxTranslatableText &other) = default;
VxTranslatableText::VxTranslatableText(VxTranslatableText &&other) noexcept = default;
VxTranslatableText &VxTranslatableText::operator=(const VxTranslatableText &other) = default;
VxTranslatableText &VxTranslatableText::operator=(VxTranslatableText &&other) noexcept = default;
VxTranslatableText::~VxTranslatableText() = default;

bool VxTranslatableText::isEmpty() const
{
    return d->text.isEmpty();
}

VxTranslatableText VxTranslatableText::withArgument(const QString &argument) const
{
    VxTranslatableText result(*this);
    // The non-const access detaches result from the shared data, so the text that subs() was
    // called on keeps its own arguments.
    result.d->arguments.append(argument);
    return result;
}

VxTranslatableText VxTranslatableText::subs(const QString &argument, int fieldWidth, QChar fillChar) const
{
    return withArgument(padded(argument, fieldWidth, fillChar));
}

VxTranslatableText VxTranslatableText::subs(QChar argument, int fieldWidth, QChar fillChar) const
{
    return withArgument(padded(QString(argument), fieldWidth, fillChar));
}

// QString::number() is defined for bases 2 to 36; anything else is logged and written in decimal.
static int checkedBase(int base)
{
    if (base >= 2 && base <= 36)
        return base;
    qCWarning(lcVxI18n) << "invalid number base, using 10:" << base;
    return 10;
}

VxTranslatableText VxTranslatableText::subsSigned(qlonglong argument, int fieldWidth, int base, QChar fillChar) const
{
    return withArgument(paddedNumber(QString::number(argument, checkedBase(base)), fieldWidth, fillChar));
}

VxTranslatableText VxTranslatableText::subsUnsigned(qulonglong argument, int fieldWidth, int base, QChar fillChar) const
{
    return withArgument(paddedNumber(QString::number(argument, checkedBase(base)), fieldWidth, fillChar));
}

VxTranslatableText VxTranslatableText::subsDouble(double argument, int fieldWidth, char format, int precision,
                                                QChar fillChar) const
{
    return withArgument(paddedNumber(QString::number(argument, format, precision), fieldWidth, fillChar));
}

QString VxTranslatableText::toString() const
{
    if (d->text.isEmpty())
        return QString();
    QString pattern = lookUp(d->domain, d->context, d->text);
    // Null means that no translator had a non-empty translation; the source text then serves as
    // the pattern and gets the same arguments.
    if (pattern.isNull())
        pattern = QString::fromUtf8(d->text);
    return substitute(pattern, d->arguments);
}

QString VxTranslatableText::untranslatedText() const
{
    return QString::fromUtf8(d->text);
}

VxTranslatableText vxTranslatable(const char *domain, const char *text)
{
    return VxTranslatableText(domain, nullptr, text);
}

VxTranslatableText vxTranslatableInContext(const char *domain, const char *context, const char *text)
{
    return VxTranslatableText(domain, context, text);
}

bool VxTranslations::installTranslator(const QString &domain, QTranslator *translator)
{
    Registry *r = registry();
    if (!translator || !r)
        return false;
    QMutexLocker locker(&r->mutex);
    // Creates the domain if needed but leaves cataloguesLoaded false, so its first look-up still
    // loads the files from disk.
    QList<QTranslator *> &installed = r->domains[domain.toUtf8()].installed;
    // A second install succeeds without moving the translator to the front.
    if (installed.contains(translator))
        return true;
    // At the front, because lookUp() takes the first translation it finds and the last installed
    // must win.
    installed.prepend(translator);
    // Like QCoreApplication's translators, a deleted one leaves by itself.
    if (!r->watched.contains(translator))
        r->watched.insert(translator, QObject::connect(translator, &QObject::destroyed, forgetTranslator));
    return true;
}

bool VxTranslations::removeTranslator(const QString &domain, QTranslator *translator)
{
    Registry *r = registry();
    if (!translator || !r)
        return false;
    QMutexLocker locker(&r->mutex);
    // Uses find() and not operator[], so that asking for an unknown domain adds no entry.
    const auto it = r->domains.find(domain.toUtf8());
    if (it == r->domains.end() || !it->installed.removeOne(translator))
        return false;
    bool elsewhere = false;
    for (const Domain &other : std::as_const(r->domains))
        elsewhere = elsewhere || other.installed.contains(translator);
    // The destroyed() hook must stay while another domain still lists the translator, or a
    // dangling pointer would remain there after its deletion.
    if (!elsewhere)
        QObject::disconnect(r->watched.take(translator));
    return true;
}

QString VxTranslations::translate(const char *domain, const char *context, const char *text)
{
    return lookUp(bytes(domain), bytes(context), bytes(text));
}
