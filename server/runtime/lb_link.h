// Intrusive lists: LINK (circular, doubly linked, with a head node) and SLINK
// (singly linked, last in first out, with a head node).
#pragma once

#include <cstdint>

struct LINK {
  LINK* next;
  LINK* prev;
};

struct SLINK {
  SLINK* next;
};

void LB_LINKINIT(LINK* head);
// Inserts new_node after node (node is already in a list).
void LB_LINKINSERT(LINK* node, LINK* new_node);
void LB_LINKDELETE(LINK* node);
// Unlinks moved and inserts it after node.
void LB_LINKDELETE_INSERT(LINK* node, LINK* moved);
// Unlinks node and clears both its links (nullptr: "not in a list").
void LB_LINKDELETE_RESET(LINK* node);
int16_t LB_LINKEMPTY(const LINK* head);

void LB_SLINK_INIT(SLINK* head);
void LB_SLINK_PUT(SLINK* head, SLINK* node);
// Pops the front node: -1, or 0 when empty (node is then the head).
int16_t LB_SLINK_GET(SLINK* head, SLINK*& node);
