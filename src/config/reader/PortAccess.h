#pragma once

#include <QByteArray>
#include <QString>

// What the user can learn about a serial device that would not open.
namespace PortAccess {

// Who holds the device's lock file, as the serial port layer writes it: "tkl482ctl, process 812"
// (", on HOST" when another host wrote it). Empty when no lock names a holder.
QByteArray Holder(const QString& device);

// What would let this user open a device refused for lack of rights: when the device's group
// may read and write it and the program runs without that group, " - DEVICE belongs to the
// group dialout: add the user to it (sudo usermod -aG dialout $USER) and log in again" (or,
// when the user is in the group already but this login is older, only "log in again"). Empty
// when group access would not help (a device only its owner may open).
QByteArray GroupHint(const QString& device);

} // namespace PortAccess
