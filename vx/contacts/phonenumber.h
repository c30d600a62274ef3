// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "vxcontacts_export.h"

#include "vcardproperty.h"

#include <QtCore/QFlags>
#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QSharedDataPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace VxContacts
{
class VCardLineExtras;

/*!
    One telephone number of an address-book entry: the number as written in the card
    and the kinds of line it reaches (the TEL types of vCard 2.1 and 3.0).

    The rest of the TEL line is kept too, so that a card read and written again loses
    nothing: its group, TYPE values that have no flag (Apple's "IPHONE", "MAIN", X- types),
    the parameters of a vCard 4.0 "tel:" URI ("ext=12") and any other parameter.

    A small value: copying it copies an implicitly shared string, a set of flags and a
    pointer that stays null for the common number that has none of those details. Use it
    on any thread, one copy per thread.
*/
class VXCONTACTS_EXPORT PhoneNumber
{
    Q_GADGET
    //! The number as written (see number()).
    Q_PROPERTY(QString number READ number WRITE setNumber)
    //! The kinds of line (see type()).
    Q_PROPERTY(Types type READ type WRITE setType)
    //! Whether it is the preferred number (see isPreferred()).
    Q_PROPERTY(bool preferred READ isPreferred)
    //! The line's group (see group()).
    Q_PROPERTY(QString group READ group WRITE setGroup)
    //! The TYPE values without a flag (see customTypes()).
    Q_PROPERTY(QStringList customTypes READ customTypes WRITE setCustomTypes)
    //! The "tel:" URI parameters (see uriParameters()).
    Q_PROPERTY(QString uriParameters READ uriParameters WRITE setUriParameters)
public:
    //! The kinds of line a number reaches, as the TEL types name them; they combine into Types.
    enum Type {
        Home = 0x1,     //!< at home
        Work = 0x2,     //!< at work
        Msg = 0x4,      //!< with voice messages
        Pref = 0x8,     //!< the preferred number (TYPE=pref, or PREF= in vCard 4.0)
        Voice = 0x10,   //!< a voice line
        Fax = 0x20,     //!< a fax
        Cell = 0x40,    //!< a mobile phone
        Video = 0x80,   //!< a video phone
        Bbs = 0x100,    //!< a bulletin-board system
        Modem = 0x200,  //!< a modem
        Car = 0x400,    //!< a car phone
        Isdn = 0x800,   //!< an ISDN line
        Pcs = 0x1000,   //!< a personal communication services line
        Pager = 0x2000, //!< a pager
        Text = 0x4000,  //!< vCard 4.0 "text" (SMS)
        TextPhone = 0x8000, //!< vCard 4.0 "textphone"
    };
    //! Type values or'ed together.
    Q_DECLARE_FLAGS(Types, Type)
    Q_FLAG(Types)

    //! The numbers of an entry.
    using List = QList<PhoneNumber>;

    //! An empty number.
    PhoneNumber();
    //! \a number as written, reaching the kinds of line \a type.
    explicit PhoneNumber(const QString &number, Types type = {});
    //! Copies \a other.
    PhoneNumber(const PhoneNumber &other);
    //! Takes \a other.
    PhoneNumber(PhoneNumber &&other) noexcept;
    //! Copies \a other.
    PhoneNumber &operator=(const PhoneNumber &other);
    //! Takes \a other.
    PhoneNumber &operator=(PhoneNumber &&other) noexcept;
    ~PhoneNumber();

    //! Swaps this number with \a other.
    void swap(PhoneNumber &other) noexcept
    {
        m_number.swap(other.m_number);
        std::swap(m_type, other.m_type);
        d.swap(other.d);
    }

    //! The number as the card writes it, without a "tel:" prefix; empty for an empty number.
    QString number() const { return m_number; }
    //! Sets the number.
    void setNumber(const QString &number) { m_number = number; }

    //! The kinds of line; none when the card names none.
    Types type() const { return m_type; }
    //! Sets the kinds of line.
    void setType(Types type) { m_type = type; }

    //! True when type() holds Pref.
    bool isPreferred() const { return m_type.testFlag(Pref); }
    //! True when there is no number.
    bool isEmpty() const { return m_number.isEmpty(); }

    //! The group of the line ("item1" in "item1.TEL"), which pairs it with lines such as X-ABLabel.
    QString group() const;
    //! Sets the group; a name that is not a valid vCard group name is refused with a warning.
    void setGroup(const QString &group);

    //! The TYPE values that have no flag, in upper case and in the order of the card.
    QStringList customTypes() const;
    /*!
        Sets the TYPE values beyond the flags; they are stored in upper case. Empty values,
        names that have a flag (those belong in type()) and values holding a comma (which
        separates TYPE values) are left out.
    */
    void setCustomTypes(const QStringList &types);

    /*!
        The parameters of a "tel:" URI after the number, as written ("ext=12" of
        "tel:+1-555-0100;ext=12"); number() never holds them. A number that has them is
        written back as a "tel:" URI.
    */
    QString uriParameters() const;
    //! Sets the "tel:" URI parameters, as written after the number.
    void setUriParameters(const QString &parameters);

    //! The other parameters of the line (names in upper case), kept to be written again.
    VCardProperty::Parameters parameters() const;
    /*!
        Replaces the other parameters; names are stored in upper case and empty values are
        dropped. Names that are no valid vCard names, and the ones the writer sets itself
        (TYPE, PREF, VALUE, ENCODING, CHARSET), are refused with a warning.
    */
    void setParameters(const VCardProperty::Parameters &parameters);

    //! The vCard 3.0 TYPE value for one flag ("HOME", "CELL", ...); empty for no single flag.
    static QString typeName(Type type);
    //! The flag for a TYPE value, compared without regard to case; 0 for unknown names.
    static Type typeFromName(QStringView name);

    //! Equal number, types, group and parameters.
    bool operator==(const PhoneNumber &other) const;
    //! Not operator==().
    bool operator!=(const PhoneNumber &other) const { return !(*this == other); }

private:
    friend class VCardParser;
    friend class VCardWriter;

    QString m_number;
    Types m_type;
    QSharedDataPointer<VCardLineExtras> d;
};

} // namespace VxContacts

Q_DECLARE_OPERATORS_FOR_FLAGS(VxContacts::PhoneNumber::Types)
Q_DECLARE_SHARED(VxContacts::PhoneNumber)
Q_DECLARE_METATYPE(VxContacts::PhoneNumber)
