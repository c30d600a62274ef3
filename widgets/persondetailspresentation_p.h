// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Amicor API. It may change from version to version without notice.

class QGridLayout;
class QLabel;
class QWidget;

namespace Amicor
{
// The upper part of the details view: avatar, presence icon and name, laid out on a
// widget of their own, as a form built by a designer would be.
class PersonDetailsPresentation
{
public:
    void setupUi(QWidget *widget);
    //! The texts shown before there is a person: "Avatar" in the avatar label, the others empty.
    void showNoPerson();

    QGridLayout *gridLayout = nullptr;
    QLabel *detailsLabel = nullptr;
    QLabel *avatarPixmapLabel = nullptr;
    QLabel *presencePixmapLabel = nullptr;
    QLabel *nameLabel = nullptr;
};
} // namespace Amicor
