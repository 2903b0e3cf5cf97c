// The ODBC declarations of the driver manager (unixODBC's sql.h and sqlext.h) over the win32
// stand-in's types. The entry points they declare get default visibility, so that the ones the
// driver defines can be exported; the library's version script keeps everything else inside.
#pragma once

#include "platform/win32/win32.h"

#ifndef ALREADY_HAVE_WINDOWS_TYPE
#define ALREADY_HAVE_WINDOWS_TYPE 1
#endif
#ifndef SQL_API
#define SQL_API
#endif
#ifndef FAR
#define FAR
#endif
#ifndef CALLBACK
#define CALLBACK
#endif
// What sqltypes.h declares only for programs without windows.h, as unixODBC declares it on
// 64-bit Linux.
using LPDWORD = DWORD *;
using CHAR = char;
using TCHAR = char;
using LPTSTR = char *;
using UCHAR = unsigned char;
using SCHAR = signed char;
using SQLSCHAR = SCHAR;
using SDWORD = int;
using UDWORD = unsigned int;
using SWORD = short;
using UWORD = unsigned short;
using SLONG = long;
using SSHORT = short;
using ULONG = unsigned long;
using USHORT = unsigned short;
using SDOUBLE = double;
using LDOUBLE = double;
using SFLOAT = float;
using PTR = void *;
using RETCODE = short;
using SQLHWND = void *;

#pragma GCC visibility push(default)
#include <sql.h>
#include <sqlext.h>
#pragma GCC visibility pop

static_assert(sizeof(SQLLEN) == 8 && sizeof(SQLULEN) == 8, "unixODBC's 64-bit lengths");
static_assert(sizeof(SQLHENV) == sizeof(void *) && sizeof(SQLHDBC) == sizeof(void *) &&
              sizeof(SQLHSTMT) == sizeof(void *));
