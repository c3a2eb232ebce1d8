#pragma once

// The media framework (GStreamer, under QMediaPlayer) fetches a track itself,
// outside the network policy. This keeps it at the address it was given:
// none of its HTTP sources follows a redirect (one ends as a failed track),
// and no adaptive stream demuxer (HLS, DASH, Smooth Streaming) is chosen for
// a body, since their indexes name media on any host. It initialises the
// framework on the first call; call it before the first media player exists.
// Later calls do nothing. False when the framework could not start, in which
// case no track can play either.
bool confinemedianetwork();
