// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <personsmodel.h>

#include <QtCore/QAbstractListModel>
#include <QtCore/QScopedPointer>
#include <QtQml/qqmlregistration.h>

class DuplicatesModelPrivate;

/*!
    QML type `Duplicates`: the persons of a PersonsModel that seem to be one human being,
    in groups, for a page that merges them or tells them apart.

    \code{.qml}
    Duplicates {
        id: duplicates
        model: persons                 // a PersonsModel
        rules: Duplicates.NameRule | Duplicates.EmailRule
        Component.onCompleted: search()
    }
    \endcode

    A group is a set of persons that matches chain together (merging it makes them one
    person). Its "cards" are the contacts of those persons, each an object with
    "contactUri", "personUri", "name", "email", "phoneNumber", "source", "file" and
    "reasons" (translated texts of the rules that matched its person). merge() merges a
    group; markApart() and markCardApart() remember "not the same person" for a group or
    for one card against the rest of its group, after which the finder never proposes
    them again. Each of them searches again once it is done.

    Lives on the QML engine's (GUI) thread, as the PersonsModel it reads.

    \ingroup qmltypes
*/
class DuplicatesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Duplicates)
    //! The persons to search (a PersonsModel); it must outlive the search.
    Q_PROPERTY(Amicor::PersonsModel *model READ model WRITE setModel NOTIFY modelChanged)
    //! The rules of the next search(), a combination of Rule values; NameRule by default.
    Q_PROPERTY(int rules READ rules WRITE setRules NOTIFY rulesChanged)
    //! True from search() until its groups are in.
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
    //! The number of groups.
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    //! Why the last search, merge or mark failed, translated; empty after one that worked.
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorStringChanged)

public:
    //! What makes two persons duplicates: the rules of Amicor::DuplicatesFinder.
    enum Rule {
        NameRule = 0x1,        //!< equal names
        EmailRule = 0x2,       //!< a shared e-mail address
        PhoneRule = 0x4,       //!< a shared phone number, compared in international form
        SimilarNameRule = 0x8, //!< names equal apart from case, accents, punctuation and word order
        NicknameRule = 0x10,   //!< equal family names, given names one through a table of nicknames ("Tom", "Thomas")
    };
    Q_ENUM(Rule)

    //! The roles of a group, named in roleNames() as given.
    enum Role {
        NamesRole = Qt::UserRole + 1, //!< "names": the persons' names, each once
        CardsRole,                    //!< "cards": the contacts of the group (see the class description)
        ReasonsRole,                  //!< "reasons": the translated texts of every rule that matched
    };
    Q_ENUM(Role)

    //! No model, no groups; the engine passes no parent.
    explicit DuplicatesModel(QObject *parent = nullptr);
    ~DuplicatesModel() override;

    //! The persons searched; null at first.
    Amicor::PersonsModel *model() const;
    //! Searches \a model from the next search() on; the groups found so far go.
    void setModel(Amicor::PersonsModel *model);
    //! The rules of the next search().
    int rules() const;
    //! Sets the rules of the next search() (Rule values or'ed together; 0 means NameRule).
    void setRules(int rules);
    //! True from search() until its groups are in.
    bool isRunning() const;
    //! Why the last search, merge or mark failed; empty after one that worked.
    QString errorString() const;

    //! The number of groups under the root; 0 under a row.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    //! The value of \a role (see Role; "display" gives the names) for a group; invalid for bad indexes.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    //! The names of Role, and "display".
    QHash<int, QByteArray> roleNames() const override;

    //! Looks for duplicates by the rules; the groups replace the current ones when found.
    Q_INVOKABLE void search();
    //! Merges the persons of group \a row into one; false when there is no such group.
    [[nodiscard]] Q_INVOKABLE bool merge(int row);
    //! Marks every contact of group \a row apart from those of the group's other persons.
    [[nodiscard]] Q_INVOKABLE bool markApart(int row);
    //! Marks card \a card of group \a row apart from the cards of the group's other persons.
    [[nodiscard]] Q_INVOKABLE bool markCardApart(int row, int card);

Q_SIGNALS:
    //! model changed.
    void modelChanged();
    //! rules changed.
    void rulesChanged();
    //! A search started or ended.
    void runningChanged();
    //! The number of groups changed.
    void countChanged();
    //! errorString changed.
    void errorStringChanged();

private:
    Q_DISABLE_COPY(DuplicatesModel)
    QScopedPointer<DuplicatesModelPrivate> d_ptr;
    Q_DECLARE_PRIVATE(DuplicatesModel)
};
