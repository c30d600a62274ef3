// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <abstractcontact.h>
#include <duplicatesfinder.h>

#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QTextStream>

namespace Amicor
{
class PersonsModel;
}

/*!
    The commands of amicor-people, run through the libraries' public interfaces as an
    application would. Each command returns the process exit code: 0 on success,
    1 on failure (with one line on standard error), 2 on a usage error.
*/
class PeopleTool : public QObject
{
    Q_OBJECT
public:
    enum ExitCode { Success = 0, Failure = 1, UsageError = 2 };

    explicit PeopleTool(bool json, QObject *parent = nullptr);
    ~PeopleTool() override;

    int list();
    int contacts();
    int sources();
    int show(const QString &uri);
    int duplicates(Amicor::DuplicatesFinder::Rules rules = Amicor::DuplicatesFinder::NameRule,
                   const QString &phoneRegion = QString());
    int merge(const QStringList &uris);
    int mergeDuplicates(Amicor::DuplicatesFinder::Rules rules = Amicor::DuplicatesFinder::NameRule,
                        const QString &phoneRegion = QString());
    int unmerge(const QString &uri);
    int add(const QString &file);
    int remove(const QString &uri);
    int watch();

    //! Writes "amicor-people: " and \a message to standard error; returns Failure.
    static int fail(const QString &message);

private:
    friend class MatchCommands;

    bool loadModel();
    QString contactUriOf(const Amicor::AbstractContact::Ptr &contact) const;
    bool isKnownUri(const QString &uri) const;
    QJsonObject contactObject(const QModelIndex &contactIndex) const;
    QJsonObject personObject(const QModelIndex &personIndex) const;
    QString describe(const QModelIndex &personIndex) const;
    void refreshContactUris();

    QTextStream m_out;
    bool m_json;
    Amicor::PersonsModel *m_model = nullptr;
    QHash<const Amicor::AbstractContact *, QString> m_uriOfContact;
};
