// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "amicorcore_export.h"

#include <QtCore/QAbstractItemModel>

namespace Amicor
{
class PersonsModelPrivate;

/*!
    All persons of all data sources, merged through the merge store. Top-level rows are
    persons; each has one child row per contact of the person, also when it has a single
    contact. Rows are loaded in the constructor and follow the sources and the merge
    store from then on through insert, remove and data-changed notifications; rows are
    never moved or sorted (use PersonsSortFilterProxyModel for that).

    The model and everything it calls live on the GUI thread. Queries with indexes that
    are out of range answer an invalid QVariant or QModelIndex.

    \code
    Amicor::PersonsModel model;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex person = model.index(row, 0);
        qInfo() << person.data(Qt::DisplayRole).toString()
                << model.contactCustomProperty(person, Amicor::AbstractContact::EmailProperty).toString();
    }
    \endcode
*/
class AMICORCORE_EXPORT PersonsModel : public QAbstractItemModel
{
    Q_OBJECT
    //! True once every data source has reported its initial fetch (see isInitialized()).
    Q_PROPERTY(bool isInitialized READ isInitialized NOTIFY modelInitialized)
public:
    /*!
        The roles of data(), with the role names that roleNames() gives for QML. On a
        contact row they answer for that contact, except PersonUriRole and
        PhotoImageProviderUri, which name its person.
    */
    enum Role {
        FormattedNameRole = Qt::DisplayRole, //!< "display": QString, the "name" property
        PhotoRole = Qt::DecorationRole,      //!< "decoration": QImage or QPixmap of the picture, the dummy avatar without one
        PersonUriRole = Qt::UserRole,        //!< "personUri": QString, the person URI
        PersonVCardRole,                     //!< "personVCard": AbstractContact::Ptr, the (merged) contact
        ContactsVCardRole,                   //!< "contactsVCard": AbstractContact::List, the person's contacts (empty on a contact row)
        GroupsRole,                          //!< no name: a list of group names, the "all-groups" property
        PhoneNumberRole,                     //!< "phoneNumber": QString, the "phoneNumber" property
        PhotoImageProviderUri,               //!< "photoImageProviderUri": QString, "image://amicor-avatar/..." for QML
        UserRole = Qt::UserRole + 0x1000,    //!< first role free for derived models
    };
    Q_ENUM(Role)

    //! Loads every person of every data source before it returns; may run plug-in discovery.
    explicit PersonsModel(QObject *parent = nullptr);
    ~PersonsModel() override;

    //! Always 1.
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    //! The value of \a role (see Role) for a person or contact row; an invalid QVariant for other roles and bad indexes.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    //! The number of persons under the root, of contacts under a person, 0 under a contact.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    //! The index of a person or contact row; invalid when \a row is out of range.
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    //! The person row of a contact row; invalid for a person row and an invalid index.
    QModelIndex parent(const QModelIndex &index) const override;
    //! Qt's role names plus those of Role.
    QHash<int, QByteArray> roleNames() const override;

    //! The row of the person \a personUri, or an invalid index.
    QModelIndex indexForPersonUri(const QString &personUri) const;

    //! True once every data source has reported its initial fetch.
    bool isInitialized() const;

    //! The answer of the row's contact (for a person row, its merged contact) to \a key; invalid when it has none or \a index is bad.
    QVariant contactCustomProperty(const QModelIndex &index, const QString &key) const;

    //! data() of the person row \a row, callable from QML; an invalid QVariant when there is no such row.
    Q_INVOKABLE QVariant get(int row, int role);

Q_SIGNALS:
    //! Emitted once, from the event loop, when every source has loaded; \a success is false if one failed.
    void modelInitialized(bool success);

private:
    Q_DISABLE_COPY(PersonsModel)
    PersonsModelPrivate *const d_ptr;
    Q_DECLARE_PRIVATE(PersonsModel)
    friend class PersonsModelPrivate;
};

} // namespace Amicor

Q_DECLARE_METATYPE(Amicor::PersonsModel::Role)
