// SPDX-License-Identifier: LGPL-2.1-or-later
#include "peopletool.h"

#include <basepersonsdatasource.h>
#include <duplicatesfinder.h>
#include <match.h>
#include <matchessolver.h>
#include <persondata.h>
#include <personmanager.h>
#include <personpluginmanager.h>
#include <personsmodel.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QSet>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <QtGui/QImageReader>

#include <atomic>
#include <functional>
#include <cstdio>
#include <unistd.h>

using namespace Amicor;

namespace
{
// How long add and delete wait for the model to show their effect.
constexpr int s_changeTimeoutMs = 10000;

// Runs the event loop until \a signal of \a sender fires or \a timeoutMs pass; true if it fired.
template<typename Sender, typename Signal>
bool waitFor(Sender *sender, Signal signal, int timeoutMs, const std::function<bool()> &done = {})
{
    if (done && done())
        return true;
    QEventLoop loop;
    bool fired = false;
    QObject::connect(sender, signal, &loop, [&] {
        if (!done || done()) {
            fired = true;
            loop.quit();
        }
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return fired;
}

// While a large address book loads (the load blocks the main thread), a terminal user
// sees that work goes on.
class LoadingIndicator
{
public:
    LoadingIndicator()
    {
        if (!isatty(STDERR_FILENO))
            return;
        m_thread.reset(QThread::create([this] {
            static const char frames[] = "|/-\\";
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; !m_stop.load(); ++i) {
                std::fprintf(stderr, "\rLoading contacts %c %.1fs", frames[i % 4], timer.elapsed() / 1000.0);
                std::fflush(stderr);
                QThread::msleep(100);
            }
            std::fprintf(stderr, "\r\033[K");
            std::fflush(stderr);
        }));
        m_thread->start();
    }
    ~LoadingIndicator()
    {
        m_stop = true;
        if (m_thread)
            m_thread->wait();
    }

private:
    std::atomic_bool m_stop{false};
    QScopedPointer<QThread> m_thread;
};

QJsonValue optionalString(const QVariant &value)
{
    return value.isValid() && !value.isNull() ? QJsonValue(value.toString()) : QJsonValue(QJsonValue::Null);
}

QJsonArray stringArray(const QVariant &value)
{
    QJsonArray array;
    const QVariantList list = value.toList();
    for (const QVariant &element : list)
        array.append(element.toString());
    return array;
}

// The size of a picture property, or an invalid size when there is no picture.
QSize pictureSize(const QVariant &picture)
{
    if (picture.canConvert<QImage>()) {
        const QImage image = picture.value<QImage>();
        if (!image.isNull())
            return image.size();
    }
    if (picture.canConvert<QUrl>()) {
        const QUrl url = picture.toUrl();
        if (url.isLocalFile())
            return QImageReader(url.toLocalFile()).size();
    }
    return {};
}

QJsonValue sizeValue(const QSize &size)
{
    return size.isValid() ? QJsonValue(QJsonArray{size.width(), size.height()}) : QJsonValue(QJsonValue::Null);
}

QString sizeText(const QSize &size)
{
    return size.isValid() ? QStringLiteral("%1x%2").arg(size.width()).arg(size.height()) : QStringLiteral("none");
}

QString joined(const QVariant &list)
{
    return list.toStringList().join(QLatin1String(", "));
}
}

PeopleTool::PeopleTool(bool json, QObject *parent)
    : QObject(parent)
    , m_out(stdout)
    , m_json(json)
{
}

PeopleTool::~PeopleTool() = default;

int PeopleTool::fail(const QString &message)
{
    QTextStream err(stderr);
    err << "amicor-people: " << message << Qt::endl;
    return Failure;
}

bool PeopleTool::loadModel()
{
    if (m_model)
        return true;
    {
        const LoadingIndicator indicator;
        if (PersonPluginManager::dataSourcePlugins().isEmpty()) {
            fail(QStringLiteral("no data source is installed (looked for plug-ins in \"amicor/datasource\" below the Qt plug-in paths)"));
            return false;
        }
        m_model = new PersonsModel(this);
    }
    if (!waitFor(m_model, &PersonsModel::modelInitialized, 60000, [this] { return m_model->isInitialized(); })) {
        fail(QStringLiteral("the data sources did not finish loading"));
        return false;
    }
    refreshContactUris();
    return true;
}

void PeopleTool::refreshContactUris()
{
    // The model shows contacts, not their URIs; the sources' monitors (shared with the
    // model) know both.
    m_uriOfContact.clear();
    const QList<BasePersonsDataSource *> sources = PersonPluginManager::dataSourcePlugins();
    for (BasePersonsDataSource *source : sources) {
        const QMap<QString, AbstractContact::Ptr> contacts = source->allContactsMonitor()->contacts();
        for (auto it = contacts.cbegin(); it != contacts.cend(); ++it)
            m_uriOfContact.insert(it.value().data(), it.key());
    }
}

QString PeopleTool::contactUriOf(const AbstractContact::Ptr &contact) const
{
    return m_uriOfContact.value(contact.data());
}

bool PeopleTool::isKnownUri(const QString &uri) const
{
    if (m_model->indexForPersonUri(uri).isValid())
        return true;
    for (const QString &known : m_uriOfContact) {
        if (known == uri)
            return true;
    }
    return false;
}

QJsonObject PeopleTool::contactObject(const QModelIndex &contactIndex) const
{
    const AbstractContact::Ptr contact = contactIndex.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
    const QString uri = contactUriOf(contact);
    const QUrl url(uri);
    QJsonObject object;
    object.insert(QStringLiteral("uri"), uri);
    object.insert(QStringLiteral("file"),
                  uri.startsWith(QLatin1String("vcard:/")) ? QJsonValue(uri.mid(7)) : QJsonValue(QJsonValue::Null));
    object.insert(QStringLiteral("personUri"), contactIndex.data(PersonsModel::PersonUriRole).toString());
    object.insert(QStringLiteral("name"), optionalString(contact->propertyValue(AbstractContact::NameProperty)));
    object.insert(QStringLiteral("email"), optionalString(contact->propertyValue(AbstractContact::EmailProperty)));
    object.insert(QStringLiteral("emails"), stringArray(contact->propertyValue(AbstractContact::AllEmailsProperty)));
    object.insert(QStringLiteral("phoneNumbers"), stringArray(contact->propertyValue(AbstractContact::AllPhoneNumbersProperty)));
    object.insert(QStringLiteral("photoSize"), sizeValue(pictureSize(contact->propertyValue(AbstractContact::PictureProperty))));
    return object;
}

QJsonObject PeopleTool::personObject(const QModelIndex &personIndex) const
{
    const auto property = [&](const QString &key) { return m_model->contactCustomProperty(personIndex, key); };
    QJsonObject object;
    object.insert(QStringLiteral("personUri"), personIndex.data(PersonsModel::PersonUriRole).toString());
    object.insert(QStringLiteral("name"), optionalString(property(AbstractContact::NameProperty)));
    object.insert(QStringLiteral("email"), optionalString(property(AbstractContact::EmailProperty)));
    object.insert(QStringLiteral("emails"), stringArray(property(AbstractContact::AllEmailsProperty)));
    object.insert(QStringLiteral("phoneNumbers"), stringArray(property(AbstractContact::AllPhoneNumbersProperty)));
    object.insert(QStringLiteral("photoSize"), sizeValue(pictureSize(property(AbstractContact::PictureProperty))));
    QJsonArray contacts;
    for (int row = 0; row < m_model->rowCount(personIndex); ++row)
        contacts.append(contactObject(m_model->index(row, 0, personIndex)));
    object.insert(QStringLiteral("contacts"), contacts);
    return object;
}

QString PeopleTool::describe(const QModelIndex &personIndex) const
{
    return personIndex.data(PersonsModel::PersonUriRole).toString() + QLatin1Char('\t') + personIndex.data().toString();
}

int PeopleTool::list()
{
    if (!loadModel())
        return Failure;
    QJsonArray array;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex person = m_model->index(row, 0);
        if (m_json) {
            array.append(personObject(person));
            continue;
        }
        m_out << describe(person) << '\t' << m_model->contactCustomProperty(person, AbstractContact::EmailProperty).toString()
              << '\t' << m_model->rowCount(person) << Qt::endl;
    }
    if (m_json)
        m_out << QJsonDocument(array).toJson();
    return Success;
}

int PeopleTool::contacts()
{
    if (!loadModel())
        return Failure;
    QJsonArray array;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex person = m_model->index(row, 0);
        for (int child = 0; child < m_model->rowCount(person); ++child) {
            const QJsonObject contact = contactObject(m_model->index(child, 0, person));
            if (m_json) {
                array.append(contact);
                continue;
            }
            m_out << contact.value(QLatin1String("uri")).toString() << '\t'
                  << contact.value(QLatin1String("personUri")).toString() << '\t'
                  << contact.value(QLatin1String("name")).toString() << '\t'
                  << contact.value(QLatin1String("email")).toString() << Qt::endl;
        }
    }
    if (m_json)
        m_out << QJsonDocument(array).toJson();
    return Success;
}

int PeopleTool::sources()
{
    // No model: a source whose monitor would fail to load is still listed.
    QStringList found;
    const QList<BasePersonsDataSource *> sources = PersonPluginManager::dataSourcePlugins();
    for (BasePersonsDataSource *source : sources)
        found.append(source->sourceIdentifier());
    found.sort();
    const QMap<QString, QString> failed = PersonPluginManager::failedDataSourcePlugins();
    for (const QString &id : std::as_const(found)) {
        if (!m_json)
            m_out << "source\t" << id << Qt::endl;
    }
    QJsonArray failedArray;
    for (auto it = failed.cbegin(); it != failed.cend(); ++it) {
        if (m_json)
            failedArray.append(QJsonObject{{QStringLiteral("file"), it.key()}, {QStringLiteral("reason"), it.value()}});
        else
            m_out << "failed\t" << it.key() << '\t' << it.value() << Qt::endl;
    }
    if (m_json)
        m_out << QJsonDocument(QJsonObject{{QStringLiteral("sources"), QJsonArray::fromStringList(found)},
                                           {QStringLiteral("failed"), failedArray}})
                     .toJson();
    if (found.isEmpty())
        return fail(QStringLiteral("no data source could be loaded from \"amicor/datasource\" below the Qt plug-in paths"));
    return Success;
}

int PeopleTool::show(const QString &uri)
{
    if (!loadModel())
        return Failure;
    const PersonData person(uri);
    if (!person.isValid() || person.contactUris().isEmpty())
        return fail(QStringLiteral("unknown URI \"%1\"").arg(uri));

    const QVariant phones = person.contactCustomProperty(AbstractContact::AllPhoneNumbersProperty);
    const QSize photo = pictureSize(person.contactCustomProperty(AbstractContact::PictureProperty));
    if (m_json) {
        QJsonObject object;
        object.insert(QStringLiteral("personUri"), person.personUri());
        object.insert(QStringLiteral("name"), person.name());
        object.insert(QStringLiteral("emails"), QJsonArray::fromStringList(person.allEmails()));
        object.insert(QStringLiteral("phoneNumbers"), stringArray(phones));
        object.insert(QStringLiteral("groups"), QJsonArray::fromStringList(person.groups()));
        object.insert(QStringLiteral("presence"), person.presence());
        object.insert(QStringLiteral("photoSize"), sizeValue(photo));
        object.insert(QStringLiteral("contacts"), QJsonArray::fromStringList(person.contactUris()));
        m_out << QJsonDocument(object).toJson();
        return Success;
    }
    m_out << "Person:        " << person.personUri() << Qt::endl
          << "Name:          " << person.name() << Qt::endl
          << "E-mail:        " << person.allEmails().join(QLatin1String(", ")) << Qt::endl
          << "Phone numbers: " << joined(phones) << Qt::endl
          << "Groups:        " << person.groups().join(QLatin1String(", ")) << Qt::endl
          << "Presence:      " << person.presence() << Qt::endl
          << "Photo:         " << sizeText(photo) << Qt::endl
          << "Contacts:      " << person.contactUris().join(QLatin1String(", ")) << Qt::endl;
    return Success;
}

static QList<Match> findDuplicates(PersonsModel *model, DuplicatesFinder::Rules rules, const QString &phoneRegion)
{
    auto *finder = new DuplicatesFinder(model);
    finder->setRules(rules);
    finder->setPhoneRegion(phoneRegion);
    QList<Match> matches;
    QObject::connect(finder, &VxJob::result, finder, [&](VxJob *) { matches = finder->results(); });
    finder->start();
    waitFor(finder, &VxJob::finished, 600000);
    return matches;
}

int PeopleTool::duplicates(DuplicatesFinder::Rules rules, const QString &phoneRegion)
{
    if (!loadModel())
        return Failure;
    const QList<Match> matches = findDuplicates(m_model, rules, phoneRegion);
    QJsonArray array;
    for (const Match &match : matches) {
        if (m_json) {
            array.append(QJsonObject{
                {QStringLiteral("first"), match.firstIndex.data(PersonsModel::PersonUriRole).toString()},
                {QStringLiteral("second"), match.secondIndex.data(PersonsModel::PersonUriRole).toString()},
                {QStringLiteral("reasons"), QJsonArray::fromStringList(match.matchReasons())},
            });
            continue;
        }
        m_out << describe(match.firstIndex) << '\t' << describe(match.secondIndex) << '\t'
              << match.matchReasons().join(QLatin1String(", ")) << Qt::endl;
    }
    if (m_json)
        m_out << QJsonDocument(array).toJson();
    else if (matches.isEmpty())
        m_out << "No duplicates found." << Qt::endl;
    return Success;
}

int PeopleTool::merge(const QStringList &uris)
{
    if (!loadModel())
        return Failure;
    for (const QString &uri : uris) {
        if (!isKnownUri(uri))
            return fail(QStringLiteral("unknown URI \"%1\"").arg(uri));
    }
    const QString person = PersonManager::instance()->mergeContacts(uris);
    if (person.isEmpty())
        return fail(QStringLiteral("nothing merged: the merge store refused \"%1\"").arg(uris.join(QLatin1String("\" \""))));
    m_out << person << Qt::endl;
    return Success;
}

int PeopleTool::mergeDuplicates(DuplicatesFinder::Rules rules, const QString &phoneRegion)
{
    if (!loadModel())
        return Failure;
    const QList<Match> matches = findDuplicates(m_model, rules, phoneRegion);
    if (matches.isEmpty()) {
        m_out << "No duplicates to merge." << Qt::endl;
        return Success;
    }

    // The solver has no result value: what it merged is what the store announces.
    QMap<QString, QStringList> merged;
    const QMetaObject::Connection announcement =
        connect(PersonManager::instance(), &PersonManager::contactAddedToPerson, this,
                [&](const QString &contactUri, const QString &personUri) { merged[personUri].append(contactUri); });
    auto *solver = new MatchesSolver(matches, m_model);
    solver->start();
    waitFor(solver, &VxJob::finished, 600000);
    disconnect(announcement);

    if (merged.isEmpty())
        return fail(QStringLiteral("nothing merged: the merge store refused every group"));
    QJsonArray array;
    for (auto it = merged.cbegin(); it != merged.cend(); ++it) {
        const QStringList contacts = PersonManager::instance()->contactsForPersonUri(it.key());
        if (m_json) {
            array.append(QJsonObject{{QStringLiteral("personUri"), it.key()},
                                     {QStringLiteral("contacts"), QJsonArray::fromStringList(contacts)}});
            continue;
        }
        const QModelIndex row = m_model->indexForPersonUri(it.key());
        m_out << it.key() << '\t' << row.data().toString() << '\t' << contacts.join(QLatin1String(" ")) << Qt::endl;
    }
    if (m_json)
        m_out << QJsonDocument(array).toJson();
    return Success;
}

int PeopleTool::unmerge(const QString &uri)
{
    if (!loadModel())
        return Failure;
    PersonManager *store = PersonManager::instance();
    const bool merged = uri.startsWith(QLatin1String("amicor://")) ? !store->contactsForPersonUri(uri).isEmpty()
                                                                   : !store->personUriForContact(uri).isNull();
    if (!merged)
        return fail(isKnownUri(uri) ? QStringLiteral("\"%1\" is not part of a merged person").arg(uri)
                                    : QStringLiteral("unknown URI \"%1\"").arg(uri));
    store->unmergeContact(uri);
    m_out << uri << Qt::endl;
    return Success;
}

int PeopleTool::add(const QString &file)
{
    QFile input;
    const bool opened = file == QLatin1String("-") ? input.open(stdin, QIODevice::ReadOnly) : (input.setFileName(file), input.open(QIODevice::ReadOnly));
    if (!opened || QFileInfo(file).isDir())
        return fail(QStringLiteral("cannot read \"%1\": %2").arg(file, opened ? QStringLiteral("is a folder") : input.errorString()));
    const QByteArray card = input.readAll();
    if (!card.contains("BEGIN:VCARD") && !card.contains("begin:vcard"))
        return fail(QStringLiteral("\"%1\" holds no vCard").arg(file));
    if (!loadModel())
        return Failure;

    const int before = m_model->rowCount();
    if (!PersonPluginManager::addContact({{AbstractContact::VCardProperty, card}}))
        return fail(QStringLiteral("no data source accepted the contact from \"%1\"").arg(file));
    if (!waitFor(m_model, &QAbstractItemModel::rowsInserted, s_changeTimeoutMs, [&] { return m_model->rowCount() > before; }))
        return fail(QStringLiteral("the new contact did not appear within %1 s").arg(s_changeTimeoutMs / 1000));
    m_out << m_model->index(m_model->rowCount() - 1, 0).data(PersonsModel::PersonUriRole).toString() << Qt::endl;
    return Success;
}

int PeopleTool::remove(const QString &uri)
{
    if (!loadModel())
        return Failure;
    if (uri.startsWith(QLatin1String("amicor://")))
        return fail(QStringLiteral("\"%1\" is a person; delete takes the URI of one of its contacts").arg(uri));
    if (!isKnownUri(uri))
        return fail(QStringLiteral("unknown URI \"%1\"").arg(uri));
    const auto gone = [&] {
        refreshContactUris();
        return !isKnownUri(uri);
    };
    if (!PersonPluginManager::deleteContact(uri))
        return fail(QStringLiteral("no data source deleted \"%1\"").arg(uri));
    if (!waitFor(m_model, &QAbstractItemModel::rowsRemoved, s_changeTimeoutMs, gone))
        return fail(QStringLiteral("\"%1\" was deleted but is still listed after %2 s").arg(uri).arg(s_changeTimeoutMs / 1000));
    m_out << uri << Qt::endl;
    return Success;
}

int PeopleTool::watch()
{
    if (!loadModel())
        return Failure;
    const auto uriOf = [this](const QModelIndex &person) { return person.data(PersonsModel::PersonUriRole).toString(); };
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [=](const QModelIndex &parent, int first, int last) {
        for (int row = first; row <= last; ++row) {
            if (parent.isValid()) {
                refreshContactUris();
                const auto contact = m_model->index(row, 0, parent).data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
                m_out << "contact added\t" << uriOf(parent) << '\t' << contactUriOf(contact) << Qt::endl;
            } else {
                m_out << "person added\t" << describe(m_model->index(row, 0)) << Qt::endl;
            }
        }
    });
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [=](const QModelIndex &parent, int first, int last) {
        for (int row = first; row <= last; ++row) {
            if (parent.isValid()) {
                const auto contact = m_model->index(row, 0, parent).data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
                m_out << "contact removed\t" << uriOf(parent) << '\t' << contactUriOf(contact) << Qt::endl;
            } else {
                m_out << "person removed\t" << describe(m_model->index(row, 0)) << Qt::endl;
            }
        }
    });
    connect(m_model, &QAbstractItemModel::dataChanged, this, [=](const QModelIndex &topLeft) {
        if (!topLeft.parent().isValid())
            m_out << "person changed\t" << describe(topLeft) << Qt::endl;
    });
    m_out << "Watching " << m_model->rowCount() << " persons; press Ctrl+C to stop." << Qt::endl;
    return QCoreApplication::exec();
}

#include "moc_peopletool.cpp"
