#pragma once

class QObject;

// Breaks every connection from `owner`'s children and their children to
// `owner`. For a destructor: once it returns, QObject deletes the children,
// and a child that still signals on its way out (a web view losing its page,
// a network reply being aborted) would otherwise call into an owner whose own
// part is already gone.
void disconnectchildren(QObject *owner);
