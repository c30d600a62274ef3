// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <abstractcontact.h>
#include <metacontact_p.h>

#include <QtCore/QAbstractItemModel>
#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QMultiHash>

/*!
    Some persons of the address book, each exactly as the persons model shows it (the same
    members in the same order, the same merged values, the same tree and roles), without
    rows for the rest: what a query that names a few persons answers from. A person gets
    its row when it is first asked for, so a book of 200,000 cards costs only a map of its
    contacts, never 200,000 rows.

    Built on the main thread from the sources' contacts and the merge store's persons as
    read once; it does not follow later changes, as a command's answer need not.
*/
class FoundPersons : public QAbstractItemModel
{
    Q_OBJECT
public:
    /*!
        Over \a contacts, every loaded contact by URI (a URI without one, null, names
        no one), and \a merges, the merge store's
        person URIs with their contact URIs (PersonManager::allPersons()).
    */
    FoundPersons(const QMap<QString, Amicor::AbstractContact::Ptr> &contacts, const QMultiHash<QString, QString> &merges,
                 QObject *parent = nullptr);
    ~FoundPersons() override;

    //! Every loaded contact by URI; a null one names no one.
    const QMap<QString, Amicor::AbstractContact::Ptr> &contacts() const { return m_contacts; }
    //! The person that \a contactUri belongs to: its merged person, or the contact itself.
    QString personOf(const QString &contactUri) const;
    /*!
        The row of the person \a personUri (made now if it has none yet), or an invalid index
        when none of its contacts is loaded.
    */
    QModelIndex personIndex(const QString &personUri);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    //! The roles of Amicor::PersonsModel that the tool reads: name, person URI, contact, contacts, groups, number.
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QMap<QString, Amicor::AbstractContact::Ptr> m_contacts;
    QMultiHash<QString, QString> m_merges;
    QHash<QString, QString> m_personOfContact; // merged contacts only
    QList<Amicor::MetaContact> m_persons;
    QHash<QString, int> m_rowOfPerson;
};
