// SPDX-License-Identifier: LGPL-2.1-or-later
#include "peopletool.h"

#include "contactdetails.h"
#include "contactentry.h"
#include "datafolder.h"
#include "foundpersons.h"
#include "personaddress.h"

#include <apartstore.h>
#include <basepersonsdatasource.h>
#include <global.h>
#include <movedcards_p.h>
#include <personmanager.h>
#include <personpluginmanager.h>
#include <personsmodel.h>

#include <QtConcurrent/QtConcurrentMap>
#include <QtCore/QCollator>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QMetaEnum>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <numeric>
#include <optional>
#include <vector>
#include <unistd.h>

using namespace Amicor;

namespace
{
// Holds the one persons model that commands share and turns its rows into sorted lists and JSON.
// loadModel() has to succeed first, because the methods that walk rows use m_model without a
// check. A search goes through PersonAddress, which reads the same model back through this object,
// and sortedByName() then orders the hits. Contact URIs come from a cache that readContactUris()
// fills from the data sources on first need and fills again only after refreshContactUris() has
// cleared its flag.
constexpr int s_loadTimeoutMs = 60000;

// While a large address book loads (the load blocks the main thread), a terminal user
// sees that work goes on.
class LoadingIndicator
{
public:
    LoadingIndicator()
    {
        // Without a terminal on standard error no thread is made: m_thread stays null and
        // redirected output gets no control characters.
        if (!isatty(STDERR_FILENO))
            return;
        // The thread works on this object's members, so it must end before they are destroyed; the
        // destructor waits for that.
        m_thread.reset(QThread::create([this] {
            static const char frames[] = "|/-\\";
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; !m_stop.load(); ++i) {
                // Only after a moment: a small book loads before anyone could read it.
                if (timer.elapsed() > 300) {
                    // The carriage return makes each frame overwrite the one before. For i = 6 the
                    // frame is frames[6 % 4], the "-".
                    std::fprintf(stderr, "\rLoading contacts %c %.1fs", frames[i % 4], timer.elapsed() / 1000.0);
                    std::fflush(stderr);
                    m_shown = true;
                }
                // This step also bounds how long the destructor waits for the thread, to about 100
                // ms.
                QThread::msleep(100);
            }
            if (m_shown) {
                // Erases the line, so that whatever is written after the load starts in an empty
                // first column.
                std::fprintf(stderr, "\r\033[K");
                std::fflush(stderr);
            }
        }));
        m_thread->start();
    }
    // The flag must be set before the wait: the thread's loop ends only when it sees it.
    ~LoadingIndicator()
    {
        m_stop = true;
        if (m_thread)
            m_thread->wait();
    }

private:
    std::atomic_bool m_stop{false};
    // Touched by the thread alone, so it needs no atomic, unlike m_stop, which the destructor sets
    // from outside.
    bool m_shown = false;
    QScopedPointer<QThread> m_thread;
};

QJsonValue optionalString(const QVariant &value)
{
    return value.isValid() && !value.isNull() ? QJsonValue(value.toString()) : QJsonValue(QJsonValue::Null);
}

// Keeps order and duplicates, so a contact shows its values as the source gave them; a value that
// is no list gives an empty array.
QJsonArray stringArray(const QVariant &value)
{
    QJsonArray array;
    const QVariantList list = value.toList();
    for (const QVariant &element : list)
        array.append(element.toString());
    return array;
}

// The contacts merged into a person may repeat an address. The first of equal strings stays in its
// place: a, b, a becomes a, b. The comparison is exact, so spellings that differ in case both
// stay.
QJsonArray uniqueStrings(const QVariant &value)
{
    QStringList list = value.toStringList();
    list.removeDuplicates();
    return QJsonArray::fromStringList(list);
}

// A default QSize is -1 x -1 and becomes null; a picture of 96 x 128 becomes [96, 128].
QJsonValue sizeValue(const QSize &size)
{
    return size.isValid() ? QJsonValue(QJsonArray{size.width(), size.height()}) : QJsonValue(QJsonValue::Null);
}

// What the JSON of a contact is made of: read from the model and the source on the model's
// thread, made into JSON on any (the card's fields and the photo's size are most of it).
struct ContactFacts {
    QString uri;
    QString file;
    QString personUri;
    QVariant name;
    QVariant email;
    QVariant emails;
    QVariant phoneNumbers;
    ContactEntry card;
};

struct PersonFacts {
    QString personUri;
    QVariant name;
    QVariant email;
    QVariant emails;
    QVariant phoneNumbers;
    QVariant groups;
    QVariant presence;
    QList<ContactFacts> contacts;
};

ContactFacts contactFacts(const PeopleTool &tool, const QModelIndex &contactIndex)
{
    const AbstractContact::Ptr contact = contactIndex.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
    const QString uri = tool.contactUriOfRow(contactIndex);
    // The card is parsed once for all of the record, and let go with it.
    return {uri,
            DataFolder::cardFile(uri),
            contactIndex.data(PersonsModel::PersonUriRole).toString(),
            contact->propertyValue(AbstractContact::NameProperty),
            contact->propertyValue(AbstractContact::EmailProperty),
            contact->propertyValue(AbstractContact::AllEmailsProperty),
            contact->propertyValue(AbstractContact::AllPhoneNumbersProperty),
            ContactEntry(contact)};
}

PersonFacts personFacts(const PeopleTool &tool, const QModelIndex &personIndex)
{
    const QAbstractItemModel *model = personIndex.model();
    const auto property = [&](const QString &key) { return PeopleTool::propertyOf(personIndex, key); };
    PersonFacts facts{personIndex.data(PersonsModel::PersonUriRole).toString(),
                      property(AbstractContact::NameProperty),
                      property(AbstractContact::EmailProperty),
                      property(AbstractContact::AllEmailsProperty),
                      property(AbstractContact::AllPhoneNumbersProperty),
                      property(AbstractContact::GroupsProperty),
                      property(AbstractContact::PresenceProperty),
                      {}};
    for (int row = 0; row < model->rowCount(personIndex); ++row)
        facts.contacts.append(contactFacts(tool, model->index(row, 0, personIndex)));
    return facts;
}

QJsonObject contactJson(const ContactFacts &facts, QSize *photoSize)
{
    const QSize photo = facts.card.photoSize();
    if (photoSize)
        *photoSize = photo;
    QJsonObject object;
    object.insert(QStringLiteral("uri"), facts.uri);
    object.insert(QStringLiteral("file"), facts.file.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(facts.file));
    object.insert(QStringLiteral("personUri"), facts.personUri);
    object.insert(QStringLiteral("name"), optionalString(facts.name));
    object.insert(QStringLiteral("email"), optionalString(facts.email));
    object.insert(QStringLiteral("emails"), stringArray(facts.emails));
    object.insert(QStringLiteral("phoneNumbers"), stringArray(facts.phoneNumbers));
    object.insert(QStringLiteral("photoSize"), sizeValue(photo));
    object.insert(QStringLiteral("details"), ContactDetails(facts.card.entry()).toJson());
    return object;
}

QJsonObject personJson(const PersonFacts &facts)
{
    QJsonObject object;
    object.insert(QStringLiteral("personUri"), facts.personUri);
    object.insert(QStringLiteral("name"), optionalString(facts.name));
    object.insert(QStringLiteral("email"), optionalString(facts.email));
    object.insert(QStringLiteral("emails"), uniqueStrings(facts.emails));
    object.insert(QStringLiteral("phoneNumbers"), uniqueStrings(facts.phoneNumbers));
    object.insert(QStringLiteral("groups"), uniqueStrings(facts.groups));
    object.insert(QStringLiteral("presence"), optionalString(facts.presence));
    // The person's photo is that of its first contact with one, as its merged contact answers.
    QSize photo;
    QJsonArray contacts;
    for (const ContactFacts &contact : facts.contacts) {
        QSize contactPhoto;
        contacts.append(contactJson(contact, &contactPhoto));
        if (!photo.isValid())
            photo = contactPhoto;
    }
    object.insert(QStringLiteral("photoSize"), sizeValue(photo));
    object.insert(QStringLiteral("contacts"), contacts);
    return object;
}

}

PeopleTool::PeopleTool(Output &output, QObject *parent)
    : QObject(parent)
    , m_out(output)
{
}

PeopleTool::~PeopleTool() = default;

int PeopleTool::fail(const QString &message)
{
    Output::status(QStringLiteral("amicor-people: ") + message);
    return Failure;
}

int PeopleTool::usageError(const QString &message)
{
    Output::status(QStringLiteral("amicor-people: ") + message + QStringLiteral("\nTry 'amicor-people --help'."));
    return UsageError;
}

int PeopleTool::failUnknown(const QString &message)
{
    return fail(message + QStringLiteral("; see 'amicor-people list'"));
}

bool PeopleTool::loadModel(bool quiet)
{
    if (m_model)
        return true;
    if (!loadSources(quiet))
        return false;
    // The sources are loaded: the model takes their contacts as they are, and reports
    // itself initialised from the event loop.
    m_model = new PersonsModel(this);
    if (!m_model->isInitialized()) {
        QEventLoop loop;
        connect(m_model, &PersonsModel::modelInitialized, &loop, &QEventLoop::quit);
        QTimer::singleShot(s_loadTimeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        if (!m_model->isInitialized()) {
            fail(QStringLiteral("the data sources did not finish loading within %1 s").arg(s_loadTimeoutMs / 1000));
            return false;
        }
    }
    return true;
}

bool PeopleTool::loadSources(bool quiet)
{
    if (m_sourcesLoaded)
        return true;
    if (!mergeStoreUsable())
        return false;
    QList<BasePersonsDataSource *> sources;
    {
        const LoadingIndicator indicator;
        sources = PersonPluginManager::dataSourcePlugins();
        if (sources.isEmpty()) {
            fail(QStringLiteral("no data source is installed (looked for plug-ins in \"amicor/datasource\" below the Qt plug-in paths)"));
            return false;
        }
        for (BasePersonsDataSource *source : std::as_const(sources))
            m_monitors.append(source->allContactsMonitor());
        // A monitor's contacts are current only once its initial fetch is done: one that
        // starts from a cache checks it against the cards first.
        const auto allFetched = [this] {
            return std::all_of(m_monitors.cbegin(), m_monitors.cend(),
                               [](const QSharedPointer<AllContactsMonitor> &monitor) { return monitor->isInitialFetchComplete(); });
        };
        if (!allFetched()) {
            QEventLoop loop;
            for (const QSharedPointer<AllContactsMonitor> &monitor : std::as_const(m_monitors)) {
                connect(monitor.data(), &AllContactsMonitor::initialFetchComplete, &loop, [&] {
                    if (allFetched())
                        loop.quit();
                });
            }
            QTimer::singleShot(s_loadTimeoutMs, &loop, &QEventLoop::quit);
            loop.exec();
            if (!allFetched()) {
                fail(QStringLiteral("the data sources did not finish loading within %1 s").arg(s_loadTimeoutMs / 1000));
                return false;
            }
        }
    }
    m_sourcesLoaded = true;

    // Of two sources with the same URI, the later one wins, as in the persons model.
    QMap<QString, AbstractContact::Ptr> contacts;
    for (const QSharedPointer<AllContactsMonitor> &monitor : std::as_const(m_monitors)) {
        if (contacts.isEmpty())
            contacts = monitor->contacts();
        else
            contacts.insert(monitor->contacts());
    }
    // The merges as the persons model reads them: after following a moved card folder.
    followMovedCards(contacts);
    m_found = new FoundPersons(contacts, PersonManager::instance()->allPersons(), this);

    // The libraries' warning about it is for --verbose; that some contacts may be missing is for everyone.
    if (const qsizetype skipped = PersonPluginManager::failedDataSourcePlugins().size(); skipped > 0 && !quiet)
        Output::status(QStringLiteral("amicor-people: %1 data-source plug-in file(s) skipped; see 'amicor-people sources'").arg(skipped));
    // Card files a source could not read (too large, no card, a name or a link it can't
    // follow), and cards of rewritten files it could not tell apart, each named once: its
    // properties list them by the source's own warnings.
    for (const QSharedPointer<AllContactsMonitor> &monitor : std::as_const(m_monitors)) {
        const QStringList notes = quiet ? QStringList()
                                        : monitor->property("skippedFiles").toStringList() + monitor->property("unclearCards").toStringList();
        for (const QString &note : notes)
            Output::status(QStringLiteral("amicor-people: ") + note);
    }
    const QString folder = DataFolder::cardsFolder();
    if (!quiet && contacts.isEmpty() && !DataFolder::hasCards(folder))
        Output::status(QStringLiteral("amicor-people: no vCard files in \"%1\"; put your .vcf files there or use --data-dir").arg(folder));
    m_out.setElidedPrefix(DataFolder::cardUri(folder + QLatin1Char('/')));
    return true;
}

bool PeopleTool::mergeStoreUsable()
{
    // A store that can't be read answers as one without merges or marks: every merge would
    // show undone, and a change would start from a false picture.
    const PersonManager *merges = PersonManager::instance();
    merges->allPersons();
    PersonManager::Error error = merges->error();
    QString cause = merges->errorString();
    // The marks only on a file that reads: the apart store would wait for a lock again.
    if (error == PersonManager::NoError) {
        const ApartStore *marks = ApartStore::instance();
        marks->allApart();
        error = marks->error();
        cause = marks->errorString();
    }
    if (error == PersonManager::NoError)
        return true;
    m_out.note(QStringLiteral("mergeStore"), QJsonObject{
        {QStringLiteral("path"), merges->databasePath()},
        {QStringLiteral("error"), QString::fromLatin1(QMetaEnum::fromType<PersonManager::Error>().valueToKey(error))},
        {QStringLiteral("message"), cause},
        {QStringLiteral("ignored"), m_ignoreMerges},
    });
    if (!m_ignoreMerges) {
        fail(QStringLiteral("the merges can't be read: %1; give --ignore-merges to go on without them").arg(cause));
        return false;
    }
    Output::status(QStringLiteral("amicor-people: the merges can't be read: %1; going on without them (--ignore-merges)").arg(cause));
    return true;
}

// Const because lookups are const; the cache members are mutable for that reason.
void PeopleTool::readContactUris() const
{
    if (m_contactUrisRead)
        return;
    m_contactUrisRead = true;
    // The model shows contacts, not their URIs; the sources' monitors (shared with the
    // model) know both.
    m_uriOfContact.clear();
    // A refresh only resets the flag, so the old entries are still here and have to go before the
    // new ones come in.
    m_contactUris.clear();
    const QList<BasePersonsDataSource *> sources = PersonPluginManager::dataSourcePlugins();
    for (BasePersonsDataSource *source : sources) {
        const QMap<QString, AbstractContact::Ptr> contacts = source->allContactsMonitor()->contacts();
        for (auto it = contacts.cbegin(); it != contacts.cend(); ++it) {
            // The key is the bare address of the contact object, which keeps no contact alive.
            // After the sources change, refreshContactUris() has to come before the next lookup.
            m_uriOfContact.insert(it.value().data(), it.key());
            m_contactUris.insert(it.key());
        }
    }
}

bool PeopleTool::isContactUri(const QString &uri) const
{
    // A contact URI begins with its source's scheme: a name or an address is told at once.
    if (!uri.contains(u':'))
        return false;
    const QList<BasePersonsDataSource *> sources = PersonPluginManager::dataSourcePlugins();
    return std::any_of(sources.cbegin(), sources.cend(),
                       [&uri](BasePersonsDataSource *source) { return source->allContactsMonitor()->contacts().contains(uri); });
}

QStringList PeopleTool::contactUrisStartingWith(const QString &prefix) const
{
    // The maps are sorted by URI: those with the prefix stand together, from its lower bound on.
    QStringList uris;
    const QList<BasePersonsDataSource *> sources = PersonPluginManager::dataSourcePlugins();
    for (BasePersonsDataSource *source : sources) {
        const QMap<QString, AbstractContact::Ptr> contacts = source->allContactsMonitor()->contacts();
        for (auto it = contacts.lowerBound(prefix); it != contacts.cend() && it.key().startsWith(prefix); ++it)
            uris.append(it.key());
    }
    uris.sort();
    return uris;
}

// The reference is to the cache itself, which a re-read clears and refills in place; don't iterate
// over it across a refresh.
const QSet<QString> &PeopleTool::contactUris() const
{
    readContactUris();
    return m_contactUris;
}

// Gives an empty string for a contact that no source listed at the last read.
QString PeopleTool::contactUriOf(const AbstractContact::Ptr &contact) const
{
    readContactUris();
    return m_uriOfContact.value(contact.data());
}

QString PeopleTool::contactUriOfRow(const QModelIndex &contactRow) const
{
    const AbstractContact::Ptr contact = contactRow.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
    if (m_contactUrisRead)
        return m_uriOfContact.value(contact.data());
    // A person never merged is named by its one contact's URI; a merged one's contacts are
    // among those the merge store gives it (unless their cards moved since).
    const QString personUri = contactRow.data(PersonsModel::PersonUriRole).toString();
    if (!Amicor::isPersonUri(personUri))
        return personUri;
    const QList<BasePersonsDataSource *> sources = PersonPluginManager::dataSourcePlugins();
    for (const QString &uri : PersonManager::instance()->contactsForPersonUri(personUri)) {
        for (BasePersonsDataSource *source : sources) {
            if (uri.startsWith(source->sourceIdentifier() + u':') && source->allContactsMonitor()->contacts().value(uri) == contact)
                return uri;
        }
    }
    return contactUriOf(contact);
}

QList<PersonSearch> PeopleTool::searchesFor(const QStringList &terms) const
{
    QList<PersonSearch> searches;
    for (const QString &term : terms)
        searches.append(PersonSearch(term, m_phoneRegion));
    return searches;
}

QList<QModelIndex> PeopleTool::personsMatching(const QStringList &terms) const
{
    QList<QPair<QModelIndex, QString>> rows;
    if (terms.isEmpty()) {
        // Every person: only the persons model has them all.
        Q_ASSERT(m_model);
        if (!m_model)
            return {};
        rows.reserve(m_model->rowCount());
        for (int row = 0; row < m_model->rowCount(); ++row) {
            const QModelIndex person = m_model->index(row, 0);
            rows.append({person, person.data(PersonsModel::PersonUriRole).toString()});
        }
        return sortedByName(rows);
    }
    // A term that names persons (a URI, a card as printed, a card file) takes those; any
    // other is searched for as the apps search.
    const PersonAddress address(*this);
    QSet<QString> named;
    QList<PersonSearch> searches;
    const QList<PersonSearch> allSearches = searchesFor(terms);
    for (qsizetype i = 0; i < terms.size(); ++i) {
        const QSet<QString> persons = address.personsNamed(terms.at(i));
        named.unite(persons);
        if (persons.isEmpty() && !allSearches.at(i).isEmpty())
            searches.append(allSearches.at(i));
    }
    const bool numbers = std::any_of(searches.cbegin(), searches.cend(), [](const PersonSearch &search) { return search.isNumber(); });
    const auto matches = [&searches](const QString &name, const QStringList &emails, const QStringList &phoneNumbers) {
        return std::any_of(searches.cbegin(), searches.cend(),
                           [&](const PersonSearch &search) { return search.matches(name, emails, phoneNumbers); });
    };

    // A person's values are those of its contacts, so a person that matches has a contact
    // that does: the contacts are searched, not the persons of the whole book. What the
    // search reads of a contact is read here, where the sources live; the search itself
    // (accents and case folded out of every name and address) runs on the pool, a part of
    // the book while the next part is read.
    struct Candidate {
        const QString *uri = nullptr; // the key in the map, which outlives the search
        QString name;
        QStringList emails;
        QStringList numbers;
        bool matched = false;
    };
    const QMap<QString, AbstractContact::Ptr> &contacts = searches.isEmpty() ? QMap<QString, AbstractContact::Ptr>() : m_found->contacts();
    std::vector<Candidate> candidates(contacts.size());
    {
        // Few parts, each large: waking the pool costs more than a small part's search.
        constexpr std::ptrdiff_t partSize = 8192;
        QList<QFuture<void>> parts;
        auto partStart = candidates.begin();
        auto candidate = candidates.begin();
        for (auto it = contacts.cbegin(); it != contacts.cend(); ++it) {
            const AbstractContact::Ptr &contact = it.value();
            candidate->uri = &it.key();
            // A source that holds no contact for a URI gives a candidate that matches nothing.
            if (contact) {
                candidate->name = contact->propertyValue(AbstractContact::NameProperty).toString();
                candidate->emails = contact->propertyValue(AbstractContact::AllEmailsProperty).toStringList();
                if (numbers)
                    candidate->numbers = contact->propertyValue(AbstractContact::AllPhoneNumbersProperty).toStringList();
            }
            ++candidate;
            if (candidate - partStart == partSize || candidate == candidates.end()) {
                parts.append(QtConcurrent::map(partStart, candidate, [&matches](Candidate &read) {
                    read.matched = matches(read.name, read.emails, read.numbers);
                }));
                partStart = candidate;
            }
        }
        for (QFuture<void> &part : parts)
            part.waitForFinished();
    }
    // Each person once, in the order found: the persons named, then those of matching contacts.
    QSet<QString> seen;
    const auto add = [&](const QString &personUri, bool searched) {
        if (seen.contains(personUri))
            return;
        seen.insert(personUri);
        const QModelIndex person = personIndex(personUri);
        if (!person.isValid())
            return;
        // A merged person answers with the name of one of its contacts: the one that
        // matched by name may not be it.
        if (searched && person.model()->rowCount(person) > 1
            && !matches(person.data().toString(), propertyOf(person, AbstractContact::AllEmailsProperty).toStringList(),
                        numbers ? propertyOf(person, AbstractContact::AllPhoneNumbersProperty).toStringList() : QStringList()))
            return;
        rows.append({person, personUri});
    };
    for (const QString &personUri : std::as_const(named))
        add(personUri, false);
    for (const Candidate &candidate : candidates) {
        if (candidate.matched)
            add(m_found->personOf(*candidate.uri), true);
    }
    return sortedByName(rows);
}

QModelIndex PeopleTool::personIndex(const QString &personUri) const
{
    // The found persons read the merges once, at the load: a command that changes them
    // asks the persons model, which follows every change.
    return m_model ? m_model->indexForPersonUri(personUri) : m_found->personIndex(personUri);
}

QVariant PeopleTool::propertyOf(const QModelIndex &row, const QString &key)
{
    // What PersonsModel::contactCustomProperty() answers, for the rows of either model.
    const AbstractContact::Ptr contact = row.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
    return contact ? contact->propertyValue(key) : QVariant();
}

QList<QModelIndex> PeopleTool::sortedByName(const QList<QPair<QModelIndex, QString>> &rows)
{
    QStringList names;
    names.reserve(rows.size());
    for (const auto &row : rows)
        names.append(row.first.data().toString());
    return sortedByName(rows, names);
}

QList<QModelIndex> PeopleTool::sortedByName(const QList<QPair<QModelIndex, QString>> &rows, const QStringList &rowNames)
{
    // Names repeat: each name is ranked once, and rows sort by the rank of their name,
    // ties by URI. Ranking sorts by keys made once a name: comparing with the collator
    // itself is slow on large books. Making the keys is most of it; they are made on the
    // pool, in chunks, each with a collator of its own (the names are read on this
    // thread: the model is this thread's).
    QHash<QString, int> idOfName;
    idOfName.reserve(rows.size());
    QStringList names;
    QList<int> nameOfRow(rows.size());
    for (qsizetype row = 0; row < rows.size(); ++row) {
        const QString &name = rowNames.at(row);
        int &id = idOfName[name]; // one up: 0 is a name not seen before
        if (id == 0) {
            names.append(name);
            id = int(names.size());
        }
        nameOfRow[row] = id - 1;
    }
    const QLocale locale = nameLocale();
    std::vector<std::optional<QCollatorSortKey>> keys(names.size());
    constexpr qsizetype minimumChunk = 2000;
    const qsizetype chunks = std::clamp<qsizetype>(names.size() / minimumChunk, 1, std::max(QThread::idealThreadCount(), 1));
    const qsizetype chunkSize = (names.size() + chunks - 1) / chunks;
    QList<qsizetype> starts;
    for (qsizetype start = 0; start < names.size(); start += chunkSize)
        starts.append(start);
    QtConcurrent::blockingMap(starts, [&](qsizetype start) {
        const QCollator collator = nameCollator(locale);
        const qsizetype end = std::min(start + chunkSize, names.size());
        for (qsizetype i = start; i < end; ++i)
            keys[i].emplace(collator.sortKey(names.at(i)));
    });
    // The names are sorted by key in the same chunks on the pool, then merged pairwise.
    std::vector<int> byKey(names.size());
    std::iota(byKey.begin(), byKey.end(), 0);
    const auto keyLess = [&](int a, int b) { return keys[a]->compare(*keys[b]) < 0; };
    QtConcurrent::blockingMap(starts, [&](qsizetype start) {
        std::sort(byKey.begin() + start, byKey.begin() + std::min(start + chunkSize, names.size()), keyLess);
    });
    for (qsizetype width = chunkSize; width < names.size(); width *= 2) {
        QList<qsizetype> pairs;
        for (qsizetype start = 0; start + width < names.size(); start += 2 * width)
            pairs.append(start);
        QtConcurrent::blockingMap(pairs, [&](qsizetype start) {
            const auto begin = byKey.begin() + start;
            std::inplace_merge(begin, begin + width, byKey.begin() + std::min(start + 2 * width, names.size()), keyLess);
        });
    }
    // Names the collator takes for equal share a rank: their rows sort by URI together.
    std::vector<int> rankOfName(names.size());
    for (std::size_t i = 0; i < byKey.size(); ++i)
        rankOfName[byKey[i]] = i > 0 && keys[byKey[i]]->compare(*keys[byKey[i - 1]]) == 0 ? rankOfName[byKey[i - 1]] : int(i);

    // Rows are counted into their ranks; only the few rows of one rank sort, by URI.
    std::vector<qsizetype> rowsBegin(names.size() + 1, 0);
    for (qsizetype row = 0; row < rows.size(); ++row)
        ++rowsBegin[rankOfName[nameOfRow.at(row)] + 1];
    std::partial_sum(rowsBegin.cbegin(), rowsBegin.cend(), rowsBegin.begin());
    std::vector<qsizetype> order(rows.size());
    std::vector<qsizetype> next(rowsBegin.cbegin(), rowsBegin.cend() - 1);
    for (qsizetype row = 0; row < rows.size(); ++row)
        order[next[rankOfName[nameOfRow.at(row)]]++] = row;
    for (qsizetype rank = 0; rank < names.size(); ++rank) {
        if (rowsBegin[rank + 1] - rowsBegin[rank] > 1) {
            std::sort(order.begin() + rowsBegin[rank], order.begin() + rowsBegin[rank + 1],
                      [&](qsizetype a, qsizetype b) { return rows.at(a).second < rows.at(b).second; });
        }
    }
    QList<QModelIndex> sorted;
    sorted.reserve(rows.size());
    for (const qsizetype row : order)
        sorted.append(rows.at(row).first);
    return sorted;
}

AbstractContact::Ptr PeopleTool::contactOf(const QString &contactUri) const
{
    const QModelIndex row = contactRowOf(personOfContact(contactUri), contactUri);
    return row.isValid() ? row.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>() : AbstractContact::Ptr();
}

QModelIndex PeopleTool::contactRowOf(const QModelIndex &person, const QString &contactUri) const
{
    if (!person.isValid())
        return {};
    for (int child = 0; child < person.model()->rowCount(person); ++child) {
        const QModelIndex row = person.model()->index(child, 0, person);
        if (contactUriOfRow(row) == contactUri)
            return row;
    }
    return {};
}

QModelIndex PeopleTool::personOfContact(const QString &contactUri) const
{
    // A contact never merged is a person of its own; a merged one is in the person the merge
    // store names. Only a card that moved since its merge is looked for row by row.
    if (!m_model)
        return personIndex(m_found->personOf(contactUri));
    for (const QString &personUri : {contactUri, PersonManager::instance()->personUriForContact(contactUri)}) {
        const QModelIndex person = personUri.isEmpty() ? QModelIndex() : m_model->indexForPersonUri(personUri);
        if (contactRowOf(person, contactUri).isValid())
            return person;
    }
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex person = m_model->index(row, 0);
        if (contactRowOf(person, contactUri).isValid())
            return person;
    }
    return {};
}

QJsonObject PeopleTool::contactObject(const QModelIndex &contactIndex) const
{
    return contactJson(contactFacts(*this, contactIndex), nullptr);
}

QJsonObject PeopleTool::personObject(const QModelIndex &personIndex) const
{
    return personJson(personFacts(*this, personIndex));
}

Output::JsonMaker PeopleTool::personObjectLater(const QModelIndex &personIndex) const
{
    return [facts = personFacts(*this, personIndex)] { return QJsonValue(personJson(facts)); };
}

QLocale PeopleTool::nameLocale()
{
    return PersonSearch::nameLocale();
}

QCollator PeopleTool::nameCollator(const QLocale &locale)
{
    return PersonSearch::nameCollator(locale);
}

// The question goes to standard error and the answer comes from standard input; standard output
// may be a pipe without hindering either.
bool PeopleTool::canAsk()
{
    return isatty(STDIN_FILENO) && isatty(STDERR_FILENO);
}

bool PeopleTool::confirm(const QString &question, bool assumeYes)
{
    if (assumeYes)
        return true;
    if (!canAsk()) {
        // A script that lost its terminal must not delete what a user would have been asked about.
        fail(QStringLiteral("this asks first (\"%1\"), but there is no terminal to ask on; give --yes to go ahead")
                 .arg(question.section(QLatin1Char('\n'), 0, 0)));
        return false;
    }
    std::fprintf(stderr, "%s [y/N] ", qPrintable(Output::escaped(question)));
    std::fflush(stderr);
    char answer[64] = {};
    if (!std::fgets(answer, sizeof answer, stdin))
        return false;
    return answer[0] == 'y' || answer[0] == 'Y';
}

#include "moc_peopletool.cpp"
