// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "output.h"

#include <abstractcontact.h>
#include <personsearch.h>

#include <QtCore/QCollator>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QLocale>
#include <QtCore/QModelIndex>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QSharedPointer>

namespace Amicor
{
class AllContactsMonitor;
class PersonsModel;
}
class FoundPersons;

/*!
    What the commands of amicor-people share: the sources' contacts and the persons model,
    loaded on first need, the contact URIs behind its rows, the JSON shape of persons and
    contacts, the question before a change and the one output sink. The commands reach the
    libraries through their public interfaces, as an application would, but for two of the
    core library's own: a query builds the persons it found as the persons model builds
    its rows (MetaContact, after following a moved card folder), so that both answer alike.

    Every command returns the process exit code: 0 on success, 1 on failure (with one
    line on standard error), 2 on a usage error.
*/
class PeopleTool : public QObject
{
    Q_OBJECT
public:
    enum ExitCode { Success = 0, Failure = 1, UsageError = 2 };

    explicit PeopleTool(Output &output, QObject *parent = nullptr);
    ~PeopleTool() override;

    Output &out() { return m_out; }
    const Output &out() const { return m_out; }

    /*!
        Loads the persons model; false (with the reason written) when it can't. An empty
        address book is no failure, but it gets a note on standard error unless \a quiet.
    */
    [[nodiscard]] bool loadModel(bool quiet = false);
    /*!
        Loads the sources' contacts and the merges, without the persons model: a command
        that answers for a few persons (a query, show) finds them with personsMatching()
        or personIndex() and gets rows for those alone. As loadModel(), false (with the
        reason written) when it can't, and the same notes.
    */
    [[nodiscard]] bool loadSources(bool quiet = false);
    /*!
        With \a ignore (--ignore-merges), a merge store that can't be read does not stop the
        command: it goes on with every person unmerged, saying so. Without it, loadModel()
        fails, naming the cause.
    */
    void setIgnoreMerges(bool ignore) { m_ignoreMerges = ignore; }
    Amicor::PersonsModel *model() const { return m_model; }
    //! Reads the contact URIs again, after the sources changed (when next asked for).
    void refreshContactUris() { m_contactUrisRead = false; }

    //! The locale the listings sort names by: the user's, or English for the C locale.
    static QLocale nameLocale();
    //! Compares names as the listings sort them: the collation of \a locale, without regard to case.
    static QCollator nameCollator(const QLocale &locale = nameLocale());
    /*!
        The person rows that any of \a terms finds (all rows for none, which needs
        loadModel()) by the rule of Amicor::PersonSearch, sorted by name with
        nameCollator(), ties by URI. The rows are the persons model's after loadModel(),
        else those of the persons found alone.
    */
    QList<QModelIndex> personsMatching(const QStringList &terms) const;
    //! A search for each of \a terms, numbers read in phoneRegion().
    QList<Amicor::PersonSearch> searchesFor(const QStringList &terms) const;
    //! The region of phone numbers written without a country code (--region); the system's by default.
    QString phoneRegion() const { return m_phoneRegion; }
    void setPhoneRegion(const QString &region) { m_phoneRegion = region; }
    //! The \a rows (each with its URI), sorted as personsMatching() sorts.
    static QList<QModelIndex> sortedByName(const QList<QPair<QModelIndex, QString>> &rows);
    //! The same, for a caller that has read each row's name (\a names, in the order of \a rows) already.
    static QList<QModelIndex> sortedByName(const QList<QPair<QModelIndex, QString>> &rows, const QStringList &names);
    //! The row of the person \a personUri, or an invalid index.
    QModelIndex personIndex(const QString &personUri) const;
    //! A person's (or a contact row's) value for \a key, as its merged contact answers.
    static QVariant propertyOf(const QModelIndex &row, const QString &key);
    //! The row of the person that \a contactUri belongs to, or an invalid index.
    QModelIndex personOfContact(const QString &contactUri) const;
    //! The contact row of \a contactUri among the contacts of \a person, or an invalid index.
    QModelIndex contactRowOf(const QModelIndex &person, const QString &contactUri) const;

    QString contactUriOf(const Amicor::AbstractContact::Ptr &contact) const;
    /*!
        The URI of the contact of \a contactRow, a contact row of the model: as
        contactUriOf(), but without a map of every contact where the row's person tells it.
    */
    QString contactUriOfRow(const QModelIndex &contactRow) const;
    //! The contact of \a contactUri, or null.
    Amicor::AbstractContact::Ptr contactOf(const QString &contactUri) const;
    //! Whether \a uri is one of contactUris(), looked up in the sources' own maps.
    bool isContactUri(const QString &uri) const;
    //! The contact URIs that begin with \a prefix, sorted, looked up in the sources' own maps.
    QStringList contactUrisStartingWith(const QString &prefix) const;
    //! Every contact URI the sources hold.
    const QSet<QString> &contactUris() const;

    //! A person row as JSON (see docs/tool-json.md).
    QJsonObject personObject(const QModelIndex &personIndex) const;
    /*!
        personObject(), its values read now, on the model's thread, and made into JSON when
        called, on any thread (see Output::recordLater()).
    */
    Output::JsonMaker personObjectLater(const QModelIndex &personIndex) const;
    //! A contact row as JSON (see docs/tool-json.md).
    QJsonObject contactObject(const QModelIndex &contactIndex) const;

    /*!
        The one rule before a change that deletes or undoes much: with \a assumeYes (--yes)
        the answer is yes; otherwise \a question is asked on the terminal, true for yes.
        Without a terminal nobody can answer: the answer is no, and the reason is written.
    */
    static bool confirm(const QString &question, bool assumeYes);
    //! Whether a user can be asked: standard input and error are a terminal.
    static bool canAsk();

    //! Writes "amicor-people: " and \a message to standard error; returns Failure.
    static int fail(const QString &message);
    //! Writes "amicor-people: ", \a message and the hint to --help to standard error; returns UsageError.
    static int usageError(const QString &message);
    //! As fail(), with the hint to see the listing of persons.
    static int failUnknown(const QString &message);

private:
    void readContactUris() const;
    // Whether the commands may go on after a look at the merge store (see setIgnoreMerges()).
    bool mergeStoreUsable();

    Output &m_out;
    // Held for the life of the tool: a source's monitor lives as long as its users.
    QList<QSharedPointer<Amicor::AllContactsMonitor>> m_monitors;
    bool m_sourcesLoaded = false;
    FoundPersons *m_found = nullptr;
    Amicor::PersonsModel *m_model = nullptr;
    bool m_ignoreMerges = false;
    // Read on first use: a listing of all persons needs no contact URI.
    mutable QHash<const Amicor::AbstractContact *, QString> m_uriOfContact;
    mutable QSet<QString> m_contactUris;
    mutable bool m_contactUrisRead = false;
    QString m_phoneRegion = Amicor::PersonSearch::systemPhoneRegion();
};
