/* A stand-in for the ILE C record I/O header of the host, written from the ILE C/C++ runtime
 * library reference: the types, functions and constants the generated programs use, as
 * declarations only, so that a compiler here can check the calls. The constants' values are
 * this file's own; the host's header has the real ones. */
#ifndef BRIDGE_STUB_RECIO_H
#define BRIDGE_STUB_RECIO_H

#include <stddef.h>

typedef struct _RFILE _RFILE;
typedef struct _Sys_Struct_T _Sys_Struct_T;

/* The feedback of a record operation. */
typedef struct {
    unsigned char* key;
    _Sys_Struct_T* sysparm;
    unsigned long rrn;
    long num_bytes;
    short blk_count;
    char blk_filled_by;
    int dup_key : 1;
    int icf_locate : 1;
    int reserved1 : 6;
    char reserved2[20];
} _RIOFB_T;

/* Options of the read and locate functions. */
#define __DFT 0x0B000100
#define __NO_LOCK 0x00000001
#define __KEY_EQ 0x0B000100
#define __KEY_GE 0x0C000100
#define __START 0x10000000
#define __END 0x20000000

_RFILE* _Ropen(const char* filename, const char* mode, ...);
int _Rclose(_RFILE* fp);
void _Rformat(_RFILE* fp, char* fmt);
void _Rindara(_RFILE* fp, char* indic_buf);
int _Rpgmdev(_RFILE* fp, char* dev);
_RIOFB_T* _Rlocate(_RFILE* fp, void* key, int klen_rrn, int opts);
_RIOFB_T* _Rreadn(_RFILE* fp, void* buf, size_t size, int opts);
_RIOFB_T* _Rreadk(_RFILE* fp, void* buf, size_t size, int opts, void* key, unsigned int keylen);
_RIOFB_T* _Rreadnc(_RFILE* fp, void* buf, size_t size);
_RIOFB_T* _Rwrite(_RFILE* fp, void* buf, size_t size);
_RIOFB_T* _Rwrited(_RFILE* fp, void* buf, size_t size, unsigned long rrn);
_RIOFB_T* _Rupdate(_RFILE* fp, void* buf, size_t size);
_RIOFB_T* _Rdelete(_RFILE* fp);

#endif
