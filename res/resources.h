#pragma once

// The pictures under ":/res/" (titlebutton, toolbutton, listicon, panelbutton)
// are compiled into the static library sunnyleaf_res from res/res.qrc.
//
// A static library drops the resource's self-registering object unless
// something refers to it, so the program registers the tree explicitly: call
// sunnyleaf_initresources() once at start, before the first widget or style
// sheet that names a picture. Both spellings ":/res/x.png" and ":res/x.png"
// then load. sunnyleaf_cleanupresources() unregisters the tree at exit
// (optional; the process end does the same).

void sunnyleaf_initresources();
void sunnyleaf_cleanupresources();
