// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "vxcontacts_export.h"

#include <QtCore/QFlags>
#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QString>

namespace VxContacts
{
/*!
    One telephone number of an address-book entry: the number as written in the card
    and the kinds of line it reaches (the TEL types of vCard 2.1 and 3.0).

    A small value: copying it copies an implicitly shared string and a set of flags.
*/
class VXCONTACTS_EXPORT PhoneNumber
{
    Q_GADGET
    Q_PROPERTY(QString number READ number WRITE setNumber)
    Q_PROPERTY(Types type READ type WRITE setType)
    Q_PROPERTY(bool preferred READ isPreferred)
public:
    enum Type {
        Home = 0x1,
        Work = 0x2,
        Msg = 0x4,
        Pref = 0x8,     //!< the preferred number (TYPE=pref, or PREF= in vCard 4.0)
        Voice = 0x10,
        Fax = 0x20,
        Cell = 0x40,
        Video = 0x80,
        Bbs = 0x100,
        Modem = 0x200,
        Car = 0x400,
        Isdn = 0x800,
        Pcs = 0x1000,
        Pager = 0x2000,
        Text = 0x4000,  //!< vCard 4.0 "text" (SMS)
        TextPhone = 0x8000, //!< vCard 4.0 "textphone"
    };
    Q_DECLARE_FLAGS(Types, Type)
    Q_FLAG(Types)

    using List = QList<PhoneNumber>;

    PhoneNumber() = default;
    explicit PhoneNumber(const QString &number, Types type = {});

    QString number() const { return m_number; }
    void setNumber(const QString &number) { m_number = number; }

    Types type() const { return m_type; }
    void setType(Types type) { m_type = type; }

    bool isPreferred() const { return m_type.testFlag(Pref); }
    bool isEmpty() const { return m_number.isEmpty(); }

    //! The vCard 3.0 TYPE value for one flag ("HOME", "CELL", ...); empty for no single flag.
    static QString typeName(Type type);
    //! The flag for a TYPE value, compared without regard to case; 0 for unknown names.
    static Type typeFromName(QStringView name);

    bool operator==(const PhoneNumber &other) const
    {
        return m_type == other.m_type && m_number == other.m_number;
    }
    bool operator!=(const PhoneNumber &other) const { return !(*this == other); }

private:
    QString m_number;
    Types m_type;
};

} // namespace VxContacts

Q_DECLARE_OPERATORS_FOR_FLAGS(VxContacts::PhoneNumber::Types)
Q_DECLARE_TYPEINFO(VxContacts::PhoneNumber, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(VxContacts::PhoneNumber)
