/*
 * Maps each pair of listed type and owner type to how bFilterByIDXXX finds the owner's resources,
 * using a fixed table searched in order. A row gives the filter filled from ITEM_ID, an optional
 * second filter filled from SUBITEM_ID, a field read from the owner to fill the first filter, or
 * an association path whose identifiers are collected. A row with all four empty, such as {9, 8},
 * makes the caller put the identifiers in the path instead.
 */
#include "ecommerce/prestashopfilters.h"

namespace NECommerce {
namespace {

constexpr std::string_view kCustomer = "filter[id_customer]";
constexpr std::string_view kOrder = "filter[id_order]";
constexpr std::string_view kProduct = "filter[id_product]";
constexpr std::string_view kAttribute = "filter[id_product_attribute]";

// No pair appears twice; because pFilterRow returns the first match, a later duplicate would never
// be reached.
constexpr SFilterRow kRows[] = {
    {1, 2, kCustomer, {}, {}, {}},
    {3, 2, kCustomer, {}, {}, {}},
    {4, 2, kCustomer, {}, {}, {}},
    {22, 2, kCustomer, {}, {}, {}},
    {36, 2, kCustomer, {}, {}, {}},
    {37, 2, kCustomer, {}, {}, {}},
    {10, 1, kOrder, {}, {}, {}},
    {37, 1, kOrder, {}, {}, {}},
    {17, 1, kOrder, {}, {}, {}},
    {11, 1, "filter[order_reference]", {}, "reference", {}},
    {5, 8, {}, {}, {}, "associations/categories/category/id"},
    {9, 8, {}, {}, {}, {}},
    {6, 8, kProduct, {}, {}, {}},
    {13, 8, kProduct, kAttribute, {}, {}},
    {15, 8, kProduct, kAttribute, {}, {}},
    {14, 8, kProduct, kAttribute, {}, {}},
    {28, 8, kProduct, kAttribute, {}, {}},
    {33, 8, kProduct, kAttribute, {}, {}},
    {38, 8, kProduct, kAttribute, {}, {}},
    {38, 24, "filter[id_supplier]", {}, {}, {}},
    {28, 27, "filter[id_warehouse]", {}, {}, {}},
    {19, 18, "filter[id_attribute_group]", {}, {}, {}},
    {21, 20, "filter[id_feature]", {}, {}, {}},
};

}  // namespace

// Linear search over kRows; returns nullptr for an absent pair, which bFilterByIDXXX reports as a
// type not handled.
const SFilterRow* pFilterRow(std::uint32_t nType, std::uint32_t nOwnerType) {
  for (const SFilterRow& r : kRows)
    if (r.nType == nType && r.nOwnerType == nOwnerType) return &r;
  return nullptr;
}

}  // namespace NECommerce
