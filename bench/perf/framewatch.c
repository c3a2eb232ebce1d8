// framewatch: logs every change of one pixel of a client's window, to count
// the frames a movie shows.
//
//   framewatch --pid PID --point X,Y [--secs S]
//
// Prints "MS RRGGBB" (ms since the watch began, the pixel's colour) for the
// first sample and for every change after it, for S seconds (default 30).
// The pixel is read when the window reports damage (XDamage), so a frame is
// seen as soon as it is put on the screen, and at least every 5 ms besides,
// in case a paint escapes the damage reports. "MS end" closes the log. A frame on screen for less
// than one read can be missed; at 30 frames a second a frame lasts 33 ms,
// and one read is a round trip to the X server, well under 1 ms.
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static Display *dpy;

static double nowms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static int ignore_errors(Display *d, XErrorEvent *e)
{
    (void)d;
    (void)e;
    return 0;
}

static long windowpid(Window w, Atom a_pid)
{
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char *data = NULL;
    long pid = -1;
    if (XGetWindowProperty(dpy, w, a_pid, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) == Success
        && data && n == 1)
        pid = (long)*(unsigned long *)data;
    if (data)
        XFree(data);
    return pid;
}

// The biggest viewable managed window of pid, or 0.
static Window findwindow(long pid)
{
    Atom a_clientlist = XInternAtom(dpy, "_NET_CLIENT_LIST", False);
    Atom a_pid = XInternAtom(dpy, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char *data = NULL;
    Window best = 0;
    long bestarea = -1;
    if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), a_clientlist, 0, 4096, False, XA_WINDOW, &type, &format,
                           &n, &after, &data)
            != Success
        || !data)
        return 0;
    Window *list = (Window *)data;
    for (unsigned long i = 0; i < n; ++i) {
        XWindowAttributes at;
        if (windowpid(list[i], a_pid) != pid || !XGetWindowAttributes(dpy, list[i], &at)
            || at.map_state != IsViewable)
            continue;
        if ((long)at.width * at.height > bestarea) {
            bestarea = (long)at.width * at.height;
            best = list[i];
        }
    }
    XFree(data);
    return best;
}

int main(int argc, char **argv)
{
    long pid = -1;
    int px = -1, py = -1;
    double secs = 30;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--pid"))
            pid = atol(argv[i + 1]);
        else if (!strcmp(argv[i], "--point"))
            sscanf(argv[i + 1], "%d,%d", &px, &py);
        else if (!strcmp(argv[i], "--secs"))
            secs = atof(argv[i + 1]);
    }
    if (pid <= 0 || px < 0 || py < 0) {
        fprintf(stderr, "usage: framewatch --pid PID --point X,Y [--secs S]\n");
        return 2;
    }
    dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "framewatch: cannot open display\n");
        return 2;
    }
    XSetErrorHandler(ignore_errors);
    Window win = findwindow(pid);
    if (!win) {
        fprintf(stderr, "framewatch: no window for pid %ld\n", pid);
        return 1;
    }
    int evbase, errbase;
    Damage damage = 0;
    if (XDamageQueryExtension(dpy, &evbase, &errbase))
        damage = XDamageCreate(dpy, win, XDamageReportNonEmpty);
    XSync(dpy, False);

    const int fd = ConnectionNumber(dpy);
    const double t0 = nowms();
    long last = -2;
    while (nowms() - t0 < secs * 1000) {
        struct pollfd p = {fd, POLLIN, 0};
        poll(&p, 1, 5);
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
        }
        if (damage)
            XDamageSubtract(dpy, damage, None, None);
        XImage *img = XGetImage(dpy, win, px, py, 1, 1, AllPlanes, ZPixmap);
        const double t = nowms() - t0;
        if (!img)
            continue; // the window is going away or is not viewable
        const long colour = (long)(XGetPixel(img, 0, 0) & 0xffffff);
        XDestroyImage(img);
        if (colour != last) {
            printf("%.1f %06lx\n", t, colour);
            fflush(stdout);
            last = colour;
        }
    }
    printf("%.1f end\n", nowms() - t0);
    XCloseDisplay(dpy);
    return 0;
}
