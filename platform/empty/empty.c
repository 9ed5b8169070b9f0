/* An empty library: the platform's libtracker, libtextencoding and libnet, of which nothing is
 * called. */
typedef int be_empty_library;
