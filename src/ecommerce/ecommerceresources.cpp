/*
 * Holds the table of the 38 resource types that a host names by the numbers 1 to 38. Each row
 * gives the path below "/api/", the list and record element names and a bit set of the operations
 * allowed. pResourceType finds a row by position, not by searching, so the rows must stay in order
 * with nType equal to the index plus one. Types 3 and 4 map to the same addresses resource.
 */
#include "ecommerce/ecommerceresources.h"

namespace NECommerce {
namespace {

// The sum of the bits is 1+2+16+32+64+128+256 = 499. Both image sets lack search and blank, and
// category images also lack filter.
constexpr std::uint32_t kAll =
    kOpSearch | kOpFilter | kOpRead | kOpCreate | kOpDelete | kOpModify | kOpBlank;                // 499
constexpr std::uint32_t kNoFilter = kAll & ~kOpFilter;                                             // 497
constexpr std::uint32_t kProductImages = kOpFilter | kOpRead | kOpCreate | kOpDelete | kOpModify;  // 242
constexpr std::uint32_t kCategoryImages = kOpRead | kOpCreate | kOpDelete | kOpModify;             // 240

}  // namespace

// Image types list "image" elements holding "declination" entries, which is
// how the shop answers for the images of one product.
const SResourceType kResourceTypes[kResourceTypeCount] = {
    {1, "orders", "orders", "order", kAll},
    {2, "customers", "customers", "customer", kNoFilter},
    {3, "addresses", "addresses", "address", kAll},
    {4, "addresses", "addresses", "address", kAll},
    {5, "categories", "categories", "category", kAll},
    {6, "combinations", "combinations", "combination", kAll},
    {7, "countries", "countries", "country", kNoFilter},
    {8, "products", "products", "product", kNoFilter},
    {9, "images/products", "image", "declination", kProductImages},
    {10, "order_invoices", "order_invoices", "order_invoice", kAll},
    {11, "order_payments", "order_payments", "order_payment", kAll},
    {12, "order_states", "order_states", "order_state", kNoFilter},
    {13, "stocks", "stocks", "stock", kAll},
    {14, "stock_movements", "stock_mvts", "stock_mvt", kAll},
    {15, "stock_availables", "stock_availables", "stock_available", kAll},
    {16, "weight_ranges", "weight_ranges", "weight_range", kNoFilter},
    {17, "order_details", "order_details", "order_detail", kAll},
    {18, "product_options", "product_options", "product_option", kNoFilter},
    {19, "product_option_values", "product_option_values", "product_option_value", kAll},
    {20, "product_features", "product_features", "product_feature", kNoFilter},
    {21, "product_feature_values", "product_feature_values", "product_feature_value", kAll},
    {22, "carts", "carts", "cart", kAll},
    {23, "images/categories", "image", "categorie", kCategoryImages},
    {24, "suppliers", "suppliers", "supplier", kNoFilter},
    {25, "manufacturers", "manufacturers", "manufacturer", kNoFilter},
    {26, "carriers", "carriers", "carrier", kNoFilter},
    {27, "warehouses", "warehouses", "warehouse", kNoFilter},
    {28, "warehouse_product_locations", "warehouse_product_locations", "warehouse_product_location", kAll},
    {29, "taxes", "taxes", "tax", kNoFilter},
    {30, "tax_rules", "tax_rules", "tax_rule", kNoFilter},
    {31, "tax_rule_groups", "tax_rule_groups", "tax_rule_group", kNoFilter},
    {32, "groups", "groups", "group", kNoFilter},
    {33, "specific_prices", "specific_prices", "specific_price", kAll},
    {34, "specific_price_rules", "specific_price_rules", "specific_price_rule", kNoFilter},
    {35, "zones", "zones", "zone", kNoFilter},
    {36, "cart_rules", "cart_rules", "cart_rule", kAll},
    {37, "order_slip", "order_slips", "order_slip", kAll},
    {38, "product_suppliers", "product_suppliers", "product_supplier", kAll},
};

const SResourceType* pResourceType(std::uint32_t nType) {
  // Zero and any number above 38 give null; 9 gives kResourceTypes[8], "images/products".
  if (nType < 1 || nType > kResourceTypeCount) return nullptr;
  return &kResourceTypes[nType - 1];
}

}  // namespace NECommerce
