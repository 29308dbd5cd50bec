// The peer of the HTTP wire tests: nginx on 127.0.0.1, plain and TLS, with
// locations that answer with a length, chunked, framed by the close, or
// store what is put. Started on first use, stopped by process id at exit.
#pragma once
#include <string>

namespace NHttpWireTest {

enum EServer { kPlain, kTls, kServerCount };

// Locations of both servers:
//   /small.txt, /large.bin   files with a Content-Length
//   /chunked/<file>          the same files, chunked (a filter drops the length)
//   /close/<file>            the same files with neither length nor chunks
//   /dav/<name>              PUT stores a body there (201), GET reads it back
//   /post                    POST answers 200 "posted\n" (the body is discarded)
//   anything else missing    nginx's own 404 page
class CWirePeer {
 public:
  static int nPort(EServer e);
  // The content of a file served under www.
  static const std::string& sSmall();
  static const std::string& sLarge();
};

}  // namespace NHttpWireTest
