// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

/*
    Installs the translations of the people app for the system locale's languages: the
    app's own catalogue (embedded) and Qt's (the buttons of its dialogs), from Qt's
    translations folder. The widgets library loads its own. Call it once, after the
    application object exists.
*/
void installAppTranslations();
