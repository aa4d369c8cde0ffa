#pragma once

class QUrl;

// Whether an address lies inside a service's root. Addresses are compared as
// parsed addresses, never as text: the same scheme, host and port (a missing
// port is the scheme's own), no user information the root does not have, and
// a path at or below the root's path, at a "/" boundary ("/client" holds
// "/client/x", not "/clientx"). A root that merely occurs in the query, the
// fragment, the user information or a longer host name is elsewhere, and so
// is a path that climbs out of the root with "..". Paths compare without
// regard to case, as the maker's service serves them.
class TUrlScope
{
public:
    static bool Contains(const QUrl& root, const QUrl& url);
};
