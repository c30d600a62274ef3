// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personaddress.h"

#include "datafolder.h"
#include "peopletool.h"

#include <global.h>
#include <personmanager.h>
#include <personsmodel.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

using namespace Amicor;

namespace
{
// Turns what a user typed into the URI of one person or contact. resolve() tries a URI first, then
// an existing card file, then a search term, and the first form that applies decides, even if it
// ends in an error. URIs and paths are checked against the tool's model and contact URIs; terms go
// to PeopleTool::personsMatching(), which calls matches() back for each row. Names and e-mail
// addresses are compared folded, phone numbers by their digits alone, so "+49 (30) 12-34" counts
// as "49301234".
QString digitsOf(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (c.isDigit())
            digits += c;
    }
    return digits;
}

// At least one digit is required: "(030) 12-34" passes, "+-" and "Anna 2" don't. Without a digit
// the term would reduce to an empty string, which every number contains.
bool looksLikeNumber(const QString &term)
{
    static const QRegularExpression number(QStringLiteral("^[+0-9 ()./-]*[0-9][+0-9 ()./-]*$"));
    return number.match(term).hasMatch();
}
}

PersonAddress::PersonAddress(const PeopleTool &tool)
    : m_tool(tool)
{
}

// The slash after the colon is part of the test, so "Smith: Anna" remains a search term.
bool PersonAddress::looksLikeUri(const QString &argument)
{
    // A term never looks like that.
    static const QRegularExpression uri(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:/"));
    return uri.match(argument).hasMatch();
}

// A URI that is no person's comes back as it is, without a check that such a contact exists.
QStringList PersonAddress::contactsOf(const QString &uri)
{
    return isPersonUri(uri) ? PersonManager::instance()->contactsForPersonUri(uri) : QStringList{uri};
}

bool PersonAddress::isPersonUri(const QString &uri)
{
    // The qualification is needed: the bare name would find this member and recurse.
    return Amicor::isPersonUri(uri);
}

QString PersonAddress::folded(const QString &text)
{
    // Decomposing splits an accented letter into its base and a combining mark, which the loop
    // drops: "Émile" becomes "emile". Letters without a decomposition, such as "ø", stay as they
    // are.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString result;
    result.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            result += c;
    }
    return result.toCaseFolded();
}

bool PersonAddress::matches(const QModelIndex &person, const QString &term) const
{
    const PersonsModel *model = m_tool.model();
    const QString wanted = folded(term);
    // Every string contains the empty one, so a term that folds to nothing would match everybody.
    if (wanted.isEmpty())
        return false;
    if (folded(person.data().toString()).contains(wanted))
        return true;
    const QStringList emails = model->contactCustomProperty(person, AbstractContact::AllEmailsProperty).toStringList();
    for (const QString &email : emails) {
        if (folded(email).contains(wanted))
            return true;
    }
    if (!looksLikeNumber(term))
        return false;
    // Numbers are written in many ways: compare their digits only.
    const QString digits = digitsOf(term);
    const QStringList numbers = model->contactCustomProperty(person, AbstractContact::AllPhoneNumbersProperty).toStringList();
    // "555-01" becomes "55501" and is found in "+1 555 0123", that is "15550123". A country code
    // is not translated: "+49 30 123" doesn't find "030 123".
    return std::any_of(numbers.cbegin(), numbers.cend(), [&](const QString &number) { return digitsOf(number).contains(digits); });
}

PersonAddress::Target PersonAddress::resolve(const QString &argument) const
{
    if (argument.isEmpty())
        return {QString(), QStringLiteral("an empty argument names no person")};
    if (looksLikeUri(argument)) {
        // The sources write "vcard:/" + absolute path; "vcard:///home/..." is how URL-minded users write it.
        QString uri = argument;
        static const QRegularExpression emptyAuthority(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*:)///"));
        if (!isPersonUri(uri))
            uri.replace(emptyAuthority, QStringLiteral("\\1//"));
        // The two kinds are looked up in different places: persons in the model, contacts among
        // the URIs of the sources.
        if (isPersonUri(uri) ? m_tool.model()->indexForPersonUri(uri).isValid() : m_tool.isContactUri(uri))
            return {uri, QString()};
        return {QString(), QStringLiteral("unknown URI \"%1\"").arg(argument)};
    }
    const Target path = resolvePath(argument);
    // A target with neither URI nor error means that no such file exists; only then is the
    // argument searched for.
    if (path.isValid() || !path.error.isEmpty())
        return path;
    return resolveTerm(argument);
}

bool PersonAddress::resolveAll(const QStringList &arguments, QStringList *uris) const
{
    for (const QString &argument : arguments) {
        const Target target = resolve(argument);
        if (!target.isValid()) {
            // An ambiguous argument already brings its list of candidates, so the hint to the
            // listing is for the other errors. URIs resolved before this one stay in the list.
            target.ambiguous ? PeopleTool::fail(target.error) : PeopleTool::failUnknown(target.error);
            return false;
        }
        uris->append(target.uri);
    }
    return true;
}

PersonAddress::Target PersonAddress::resolvePath(const QString &argument) const
{
    // A path as typed, or relative to the card folder (as the listings show card URIs).
    QFileInfo file(argument);
    if (!file.exists() && QFileInfo(argument).isRelative())
        file = QFileInfo(QDir(DataFolder::cardsFolder()), argument);
    // The empty target lets resolve() go on to the search; a folder is treated like a missing
    // file.
    if (!file.exists() || file.isDir())
        return {};
    QStringList candidates;
    const QString wanted = QDir::cleanPath(file.absoluteFilePath());
    const QString canonical = file.canonicalFilePath();
    for (const QString &uri : m_tool.contactUris()) {
        const QString cardFile = DataFolder::cardFile(uri);
        // The canonical paths also match a card reached through a symbolic link. They are empty
        // for files that don't exist, and two empty ones must not count as equal.
        if (cardFile == wanted || (!canonical.isEmpty() && QFileInfo(cardFile).canonicalFilePath() == canonical))
            candidates.append(uri);
    }
    if (candidates.isEmpty())
        return {QString(), QStringLiteral("\"%1\" is no card of the address book in \"%2\"").arg(argument, DataFolder::cardsFolder())};
    if (candidates.size() == 1)
        return {candidates.constFirst(), QString()};
    // The candidates come from a hash set in no fixed order; sorting keeps the message the same
    // from run to run.
    candidates.sort();
    return {QString(),
            QStringLiteral("\"%1\" holds %2 cards; name one of them:\n  %3").arg(argument).arg(candidates.size()).arg(candidates.join(QLatin1String("\n  "))),
            true};
}

PersonAddress::Target PersonAddress::resolveTerm(const QString &term) const
{
    const QList<QModelIndex> found = m_tool.personsMatching({term});
    if (found.isEmpty())
        return {QString(), QStringLiteral("no person matches \"%1\"").arg(term)};
    const auto uriOf = [](const QModelIndex &person) { return person.data(PersonsModel::PersonUriRole).toString(); };
    if (found.size() == 1)
        return {uriOf(found.constFirst()), QString()};
    // A term that is a whole name picks that person among those it merely occurs in.
    QList<QModelIndex> exact;
    // With "Ann" and "Anna" in the book, the term "ann" finds both, but only the first is equal
    // when folded and is taken. Two persons named "Ann" remain ambiguous.
    for (const QModelIndex &person : found) {
        if (folded(person.data().toString()) == folded(term))
            exact.append(person);
    }
    if (exact.size() == 1)
        return {uriOf(exact.constFirst()), QString()};
    QString list;
    for (const QModelIndex &person : found)
        list += QStringLiteral("\n  %1  %2").arg(uriOf(person), person.data().toString());
    return {QString(), QStringLiteral("\"%1\" matches %2 persons; give a more exact term or a URI:%3").arg(term).arg(found.size()).arg(list), true};
}
