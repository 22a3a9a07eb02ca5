// Big-endian field helpers.
//
// Every record that crosses a process boundary or lands in a file is
// byte-exact and big-endian. These helpers are the only way such records are
// read and written: fields are addressed by byte offset from the start of the
// record, so no alignment or host byte order leaks into the bytes.
#pragma once

#include <cstddef>
#include <cstdint>

uint16_t be_get_u16(const void* rec, size_t offset);
uint32_t be_get_u32(const void* rec, size_t offset);
uint64_t be_get_u64(const void* rec, size_t offset);
int16_t be_get_i16(const void* rec, size_t offset);
int32_t be_get_i32(const void* rec, size_t offset);
int64_t be_get_i64(const void* rec, size_t offset);

void be_put_u16(void* rec, size_t offset, uint16_t value);
void be_put_u32(void* rec, size_t offset, uint32_t value);
void be_put_u64(void* rec, size_t offset, uint64_t value);
void be_put_i16(void* rec, size_t offset, int16_t value);
void be_put_i32(void* rec, size_t offset, int32_t value);
void be_put_i64(void* rec, size_t offset, int64_t value);
