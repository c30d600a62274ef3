// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

class QImage;
class QString;

/*!
    The end of the example apps' --screenshot option: the first full window, written to a
    file, ends the run. It lets a person look at a window made from a given folder of cards,
    and a benchmark time a start up to the first window that shows the persons.
*/
namespace Screenshot
{
/*!
    Writes \a picture to \a file (its format from the suffix) and ends the process with 0;
    with 1 and a message on standard error naming \a program when it can't be written.
    The process ends at once, leaving what it loaded to the system, unless a leak checker
    watches; then it quits the event loop, so that everything is torn down.
*/
void saveAndQuit(const QImage &picture, const QString &file, const char *program);
}
