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
*/
class AMICORCORE_EXPORT PersonsModel : public QAbstractItemModel
{
    Q_OBJECT
    Q_PROPERTY(bool isInitialized READ isInitialized NOTIFY modelInitialized)
public:
    enum Role {
        FormattedNameRole = Qt::DisplayRole,
        PhotoRole = Qt::DecorationRole,
        PersonUriRole = Qt::UserRole,
        PersonVCardRole,
        ContactsVCardRole,
        GroupsRole,
        PhoneNumberRole,
        PhotoImageProviderUri,
        UserRole = Qt::UserRole + 0x1000, //!< first role free for derived models
    };
    Q_ENUM(Role)

    explicit PersonsModel(QObject *parent = nullptr);
    ~PersonsModel() override;

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

    //! The row of the person \a personUri, or an invalid index.
    QModelIndex indexForPersonUri(const QString &personUri) const;

    //! True once every data source has reported its initial fetch.
    bool isInitialized() const;

    //! The answer of the row's contact (for a person row, its merged contact) to \a key.
    QVariant contactCustomProperty(const QModelIndex &index, const QString &key) const;

    //! data() of the person row \a row.
    Q_INVOKABLE QVariant get(int row, int role);

Q_SIGNALS:
    void modelInitialized(bool success);

private:
    Q_DISABLE_COPY(PersonsModel)
    PersonsModelPrivate *const d_ptr;
    Q_DECLARE_PRIVATE(PersonsModel)
    friend class PersonsModelPrivate;
};

} // namespace Amicor

Q_DECLARE_METATYPE(Amicor::PersonsModel::Role)
