// Intrusive lists: LINK (circular, doubly linked, with a head node) and SLINK
// (singly linked, last in first out, with a head node).
#include "runtime/lb_link.h"

void LB_LINKINIT(LINK* head) { head->next = head->prev = head; }

void LB_LINKINSERT(LINK* node, LINK* new_node) {
  new_node->next = node->next;
  new_node->prev = node;
  node->next->prev = new_node;
  node->next = new_node;
}

void LB_LINKDELETE(LINK* node) {
  node->prev->next = node->next;
  node->next->prev = node->prev;
}

void LB_LINKDELETE_INSERT(LINK* node, LINK* moved) {
  LB_LINKDELETE(moved);
  LB_LINKINSERT(node, moved);
}

void LB_LINKDELETE_RESET(LINK* node) {
  LB_LINKDELETE(node);
  node->next = node->prev = nullptr;
}

int16_t LB_LINKEMPTY(const LINK* head) { return head->next == head ? -1 : 0; }

void LB_SLINK_INIT(SLINK* head) { head->next = head; }

void LB_SLINK_PUT(SLINK* head, SLINK* node) {
  node->next = head->next;
  head->next = node;
}

int16_t LB_SLINK_GET(SLINK* head, SLINK*& node) {
  if (head->next == head) {
    node = head;
    return 0;
  }
  node = head->next;
  head->next = node->next;
  return -1;
}
