#pragma once

#include <QString>

#include <functional>

// The update host's program offer: the version it names, the newer program
// and its Ed25519 signature under the release key, which binds that version.
struct programoffer
{
    QString updatedir; // the update host's folder
    QString version;   // written to versionnew.txt: four numbers in exactly 7 characters
    QString program;   // the program file served as /sunnyleafnew
    QString privatekey; // PEM file of the release key's private half
};

// Writes versionnew.txt, sunnyleafnew and sunnyleafnew.sig, each under a
// temporary name renamed into place. Returns false with `error` set.
bool writeprogramoffer(const programoffer &offer, const std::function<void(const QString &)> &log,
                       QString *error);
