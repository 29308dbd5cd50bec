"""Resources of the simulated shop: fields, associations and seed data.

Each resource has a list of fields. A field is (name, flags, format) where the
flags are letters: r required, o read-only (no setter), l multilingual.
Associations name (association, element, api resource).
"""

LANGUAGES = ("1", "2")  # 1 English, 2 French


def _f(field):
    """'name:flags:format' -> (name, flags, format)."""
    parts = field.split(":")
    return (parts[0], parts[1] if len(parts) > 1 else "", parts[2] if len(parts) > 2 else "isString")


def _fields(*fields):
    return [_f("id::isUnsignedId")] + [_f(s) for s in fields] + [
        _f("date_add:o:isDate"), _f("date_upd:o:isDate")]


# resource path -> (plural, singular, fields, associations)
RESOURCES = {
    "addresses": ("addresses", "address", _fields(
        "id_customer::isUnsignedId", "id_country:r:isUnsignedId", "alias:r:isGenericName",
        "lastname:r:isName", "firstname:r:isName", "address1:r:isAddress", "postcode::isPostCode",
        "city:r:isCityName", "deleted::isBool"), []),
    "carriers": ("carriers", "carrier", _fields("name:r:isCarrierName", "active::isBool", "delay:rl:isGenericName"), []),
    "cart_rules": ("cart_rules", "cart_rule", _fields(
        "id_customer::isUnsignedId", "code::isCleanHtml", "name:rl:isCleanHtml", "reduction_percent::isPercentage"), []),
    "carts": ("carts", "cart", _fields("id_customer::isUnsignedId", "id_currency:r:isUnsignedId", "id_lang:r:isUnsignedId"),
              [("cart_rows", "cart_row", "")]),
    "categories": ("categories", "category", _fields(
        "id_parent::isUnsignedInt", "level_depth:o:isUnsignedInt", "active:r:isBool", "name:rl:isCatalogName",
        "link_rewrite:rl:isLinkRewrite", "description:l:isCleanHtml"), [("products", "product", "products")]),
    "combinations": ("combinations", "combination", _fields(
        "id_product:r:isUnsignedId", "reference::isReference", "price::isNegativePrice", "minimal_quantity:r:isUnsignedInt"),
        [("product_option_values", "product_option_value", "product_option_values")]),
    "countries": ("countries", "country", _fields(
        "id_zone:r:isUnsignedId", "iso_code:r:isLanguageIsoCode", "active::isBool", "name:rl:isGenericName"), []),
    "customers": ("customers", "customer", _fields(
        "id_default_group::isUnsignedId", "lastname:r:isCustomerName", "firstname:r:isCustomerName",
        "email:r:isEmail", "passwd:r:isPasswd", "active::isBool", "secure_key:o:isMd5", "last_passwd_gen:o:isString"),
        [("groups", "group", "groups")]),
    "groups": ("groups", "group", _fields("reduction::isFloat", "price_display_method:r:isPriceDisplayMethod",
                                          "name:rl:isGenericName"), []),
    "images/categories": None,
    "images/products": None,
    "manufacturers": ("manufacturers", "manufacturer", _fields("name:r:isCatalogName", "active::isBool"), []),
    "order_details": ("order_details", "order_detail", _fields(
        "id_order:r:isUnsignedId", "product_id::isUnsignedId", "product_name:r:isGenericName",
        "product_quantity:r:isInt", "unit_price_tax_incl::isPrice"), []),
    "order_invoices": ("order_invoices", "order_invoice", _fields(
        "id_order:r:isUnsignedId", "number:r:isUnsignedId", "total_paid_tax_incl::isPrice"), []),
    "order_payments": ("order_payments", "order_payment", _fields(
        "order_reference::isAnything", "id_currency:r:isUnsignedId", "amount:r:isNegativePrice",
        "payment_method::isGenericName"), []),
    "order_slip": ("order_slips", "order_slip", _fields(
        "id_customer:r:isUnsignedId", "id_order:r:isUnsignedId", "amount::isFloat"), []),
    "order_states": ("order_states", "order_state", _fields("color::isColor", "paid::isBool", "name:rl:isGenericName"), []),
    "orders": ("orders", "order", _fields(
        "id_address_delivery:r:isUnsignedId", "id_address_invoice:r:isUnsignedId", "id_cart:r:isUnsignedId",
        "id_currency:r:isUnsignedId", "id_lang:r:isUnsignedId", "id_customer:r:isUnsignedId",
        "id_carrier:r:isUnsignedId", "current_state::isUnsignedId", "module:r:isModuleName",
        "reference:o:isString", "payment:r:isGenericName", "total_paid:r:isPrice",
        "total_paid_real:r:isPrice", "total_products:r:isPrice", "total_products_wt:r:isPrice",
        "conversion_rate:r:isFloat"), [("order_rows", "order_row", "")]),
    "product_feature_values": ("product_feature_values", "product_feature_value", _fields(
        "id_feature:r:isUnsignedId", "custom::isBool", "value:rl:isGenericName"), []),
    "product_features": ("product_features", "product_feature", _fields("position::isInt", "name:rl:isGenericName"), []),
    "product_option_values": ("product_option_values", "product_option_value", _fields(
        "id_attribute_group:r:isUnsignedId", "color::isColor", "name:rl:isGenericName"), []),
    "product_options": ("product_options", "product_option", _fields(
        "is_color_group::isBool", "group_type:r:isGenericName", "name:rl:isGenericName",
        "public_name:rl:isGenericName"), [("product_option_values", "product_option_value", "product_option_values")]),
    "product_suppliers": ("product_suppliers", "product_supplier", _fields(
        "id_product:r:isUnsignedId", "id_product_attribute:r:isUnsignedId", "id_supplier:r:isUnsignedId",
        "product_supplier_reference::isReference"), []),
    "products": ("products", "product", _fields(
        "id_manufacturer::isUnsignedId", "id_supplier::isUnsignedId", "id_category_default::isUnsignedId",
        "id_default_image:o:isUnsignedId", "manufacturer_name:o:isString", "quantity:o:isInt",
        "reference::isReference", "price:r:isPrice", "active::isBool", "name:rl:isCatalogName",
        "link_rewrite:l:isLinkRewrite", "description:l:isCleanHtml"),
        [("categories", "category", "categories"), ("images", "image", "images"),
         ("combinations", "combination", "combinations")]),
    "specific_price_rules": ("specific_price_rules", "specific_price_rule", _fields(
        "id_shop:r:isUnsignedId", "name:r:isCleanHtml", "reduction:r:isPrice"), []),
    "specific_prices": ("specific_prices", "specific_price", _fields(
        "id_product:r:isUnsignedId", "id_product_attribute::isUnsignedId", "price:r:isNegativePrice",
        "reduction:r:isPrice", "reduction_type:r:isReductionType"), []),
    "stock_availables": ("stock_availables", "stock_available", _fields(
        "id_product:r:isUnsignedId", "id_product_attribute:r:isUnsignedId", "quantity:r:isInt",
        "out_of_stock:r:isInt"), []),
    "stock_movements": ("stock_mvts", "stock_mvt", _fields(
        "id_product::isUnsignedId", "id_product_attribute::isUnsignedId", "id_stock:r:isUnsignedId",
        "physical_quantity:r:isUnsignedInt", "sign:r:isInt"), []),
    "stocks": ("stocks", "stock", _fields(
        "id_warehouse:r:isUnsignedId", "id_product:r:isUnsignedId", "id_product_attribute:r:isUnsignedId",
        "physical_quantity:r:isUnsignedInt", "usable_quantity:r:isInt"), []),
    "suppliers": ("suppliers", "supplier", _fields("name:r:isCatalogName", "active::isBool"), []),
    "tax_rule_groups": ("tax_rule_groups", "tax_rule_group", _fields("name:r:isGenericName", "active::isBool"), []),
    "tax_rules": ("tax_rules", "tax_rule", _fields(
        "id_tax_rules_group:r:isUnsignedId", "id_country:r:isUnsignedId", "id_tax:r:isUnsignedId"), []),
    "taxes": ("taxes", "tax", _fields("rate:r:isFloat", "active::isBool", "name:rl:isGenericName"), []),
    "warehouse_product_locations": ("warehouse_product_locations", "warehouse_product_location", _fields(
        "id_product:r:isUnsignedId", "id_product_attribute:r:isUnsignedId", "id_warehouse:r:isUnsignedId",
        "location::isReference"), []),
    "warehouses": ("warehouses", "warehouse", _fields(
        "id_address:r:isUnsignedId", "reference:r:isString", "name:r:isString", "management_type:r:isStockManagement"), []),
    "weight_ranges": ("weight_ranges", "weight_range", _fields(
        "id_carrier:r:isInt", "delimiter1:r:isUnsignedFloat", "delimiter2:r:isUnsignedFloat"), []),
    "zones": ("zones", "zone", _fields("name:r:isGenericName", "active::isBool"), []),
    "languages": ("languages", "language", _fields("name:r:isGenericName", "iso_code:r:isLanguageIsoCode"), []),
}

# A 1x1 PNG and a 1x1 GIF, enough for the shop's image type check.
PNG_1X1 = bytes.fromhex(
    "89504e470d0a1a0a0000000d4948445200000001000000010806000000"
    "1f15c4890000000d49444154789c63000100000500010d0a2db40000000049454e44ae426082")
GIF_1X1 = bytes.fromhex("47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401003b")


def _ml(en, fr):
    return {"1": en, "2": fr}


def seed():
    """The shop's starting content: {resource: {id: record}} plus images."""
    d = {name: {} for name, shape in RESOURCES.items() if shape}

    def add(res, rid, assoc=None, **fields):
        rec = {"id": str(rid), "date_add": "2024-01-0%d 10:00:00" % (rid % 9 + 1),
               "date_upd": "2024-02-0%d 10:00:00" % (rid % 9 + 1)}
        rec.update({k: v for k, v in fields.items()})
        rec["associations"] = assoc or {}
        d[res][str(rid)] = rec

    add("languages", 1, name="English", iso_code="en")
    add("languages", 2, name="Français", iso_code="fr")
    add("zones", 1, name="Europe", active="1")
    add("countries", 8, id_zone="1", iso_code="FR", active="1", name=_ml("France", "France"))
    add("countries", 21, id_zone="1", iso_code="US", active="1", name=_ml("United States", "États-Unis"))
    add("groups", 3, reduction="0.00", price_display_method="0", name=_ml("Customer", "Client"))
    add("customers", 1, id_default_group="3", lastname="Dupont", firstname="Zoé", email="zoe@example.org",
        passwd="$2y$10$abcdefghijklmnopqrstuv", active="1", secure_key="0123456789abcdef0123456789abcdef",
        last_passwd_gen="2024-01-01 09:00:00", assoc={"groups": [{"id": "3"}]})
    add("customers", 2, id_default_group="3", lastname="Martin", firstname="Léo", email="leo@example.org",
        passwd="$2y$10$bcdefghijklmnopqrstuvw", active="1", secure_key="fedcba9876543210fedcba9876543210",
        last_passwd_gen="2024-01-01 09:00:00", assoc={"groups": [{"id": "3"}]})
    add("customers", 3, id_default_group="3", lastname="Durand", firstname="Anna", email="anna@example.org",
        passwd="$2y$10$cdefghijklmnopqrstuvwx", active="0", secure_key="00112233445566778899aabbccddeeff",
        last_passwd_gen="2024-01-01 09:00:00", assoc={"groups": [{"id": "3"}]})
    add("addresses", 1, id_customer="1", id_country="8", alias="Maison", lastname="Dupont", firstname="Zoé",
        address1="1 rue de la Paix", postcode="75002", city="Paris", deleted="0")
    add("addresses", 2, id_customer="1", id_country="8", alias="Bureau", lastname="Dupont", firstname="Zoé",
        address1="5 avenue Foch", postcode="69006", city="Lyon", deleted="0")
    add("addresses", 3, id_customer="2", id_country="21", alias="Home", lastname="Martin", firstname="Léo",
        address1="10 Main St", postcode="10001", city="New York", deleted="0")
    add("categories", 2, id_parent="1", level_depth="1", active="1", name=_ml("Home", "Accueil"),
        link_rewrite=_ml("home", "accueil"), description=_ml("", ""))
    add("categories", 3, id_parent="2", level_depth="2", active="1", name=_ml("Clothes", "Vêtements"),
        link_rewrite=_ml("clothes", "vetements"), description=_ml("Clothes", "Vêtements"))
    add("categories", 4, id_parent="2", level_depth="2", active="1", name=_ml("Art", "Art"),
        link_rewrite=_ml("art", "art"), description=_ml("", ""))
    add("manufacturers", 1, name="Studio Design", active="1")
    add("suppliers", 1, name="Fashion Supplier", active="1")
    add("suppliers", 2, name="Accessories Supplier", active="1")
    add("products", 1, id_manufacturer="1", id_supplier="1", id_category_default="3", id_default_image="1",
        manufacturer_name="Studio Design", quantity="300", reference="demo_1", price="19.120000", active="1",
        name=_ml("Printed T-shirt", "T-shirt imprimé"), link_rewrite=_ml("t-shirt", "t-shirt"),
        description=_ml("Soft cotton", "Coton doux"),
        assoc={"categories": [{"id": "2"}, {"id": "3"}], "images": [{"id": "1"}, {"id": "2"}],
               "combinations": [{"id": "1"}, {"id": "2"}]})
    add("products", 2, id_manufacturer="1", id_supplier="2", id_category_default="4", id_default_image="",
        manufacturer_name="Studio Design", quantity="10", reference="demo_2", price="29.000000", active="1",
        name=_ml("Poster", "Affiche"), link_rewrite=_ml("poster", "affiche"), description=_ml("", ""),
        assoc={})
    add("combinations", 1, id_product="1", reference="demo_1_s", price="0.000000", minimal_quantity="1")
    add("combinations", 2, id_product="1", reference="demo_1_m", price="1.000000", minimal_quantity="1")
    add("stock_availables", 1, id_product="1", id_product_attribute="0", quantity="300", out_of_stock="2")
    add("stock_availables", 2, id_product="1", id_product_attribute="1", quantity="150", out_of_stock="2")
    add("stock_availables", 3, id_product="2", id_product_attribute="0", quantity="10", out_of_stock="2")
    add("warehouses", 1, id_address="1", reference="WH1", name="Main", management_type="WA")
    add("stocks", 1, id_warehouse="1", id_product="1", id_product_attribute="1", physical_quantity="40",
        usable_quantity="38")
    add("stock_movements", 1, id_product="1", id_product_attribute="1", id_stock="1", physical_quantity="40", sign="1")
    add("warehouse_product_locations", 1, id_product="1", id_product_attribute="1", id_warehouse="1", location="A1")
    add("specific_prices", 1, id_product="1", id_product_attribute="0", price="-1", reduction="0.1",
        reduction_type="percentage")
    add("specific_price_rules", 1, id_shop="1", name="Sales", reduction="0.05")
    add("product_suppliers", 1, id_product="1", id_product_attribute="0", id_supplier="1",
        product_supplier_reference="FS-1")
    add("product_suppliers", 2, id_product="2", id_product_attribute="0", id_supplier="2",
        product_supplier_reference="AS-2")
    add("product_options", 1, is_color_group="0", group_type="select", name=_ml("Size", "Taille"),
        public_name=_ml("Size", "Taille"), assoc={"product_option_values": [{"id": "1"}, {"id": "2"}]})
    add("product_option_values", 1, id_attribute_group="1", color="", name=_ml("S", "S"))
    add("product_option_values", 2, id_attribute_group="1", color="", name=_ml("M", "M"))
    add("product_features", 1, position="0", name=_ml("Composition", "Composition"))
    add("product_feature_values", 1, id_feature="1", custom="0", value=_ml("Cotton", "Coton"))
    add("carriers", 1, name="Click and collect", active="1", delay=_ml("Pick up in-store", "Retrait en magasin"))
    add("weight_ranges", 1, id_carrier="1", delimiter1="0.000000", delimiter2="10000.000000")
    add("taxes", 1, rate="20.000", active="1", name=_ml("TVA FR 20%", "TVA FR 20%"))
    add("tax_rule_groups", 1, name="FR Taux standard (20%)", active="1")
    add("tax_rules", 1, id_tax_rules_group="1", id_country="8", id_tax="1")
    add("order_states", 2, color="#3498D8", paid="1", name=_ml("Payment accepted", "Paiement accepté"))
    add("carts", 1, id_customer="1", id_currency="1", id_lang="2")
    add("carts", 2, id_customer="2", id_currency="1", id_lang="1")
    add("cart_rules", 1, id_customer="1", code="WELCOME", name=_ml("Welcome", "Bienvenue"), reduction_percent="10")
    add("orders", 1, id_address_delivery="1", id_address_invoice="1", id_cart="1", id_currency="1", id_lang="2",
        id_customer="1", id_carrier="1", current_state="2", module="ps_checkpayment", reference="XKBKNABJK",
        payment="Chèque", total_paid="61.800000", total_paid_real="61.800000", total_products="51.500000",
        total_products_wt="61.800000", conversion_rate="1.000000",
        assoc={"order_rows": [{"id": "1", "product_id": "1", "product_quantity": "2"}]})
    add("orders", 2, id_address_delivery="3", id_address_invoice="3", id_cart="2", id_currency="1", id_lang="1",
        id_customer="2", id_carrier="1", current_state="2", module="ps_wirepayment", reference="OHSATSERP",
        payment="Bank wire", total_paid="29.000000", total_paid_real="29.000000", total_products="29.000000",
        total_products_wt="29.000000", conversion_rate="1.000000", assoc={})
    add("order_details", 1, id_order="1", product_id="1", product_name="Printed T-shirt - S",
        product_quantity="2", unit_price_tax_incl="30.900000")
    add("order_details", 2, id_order="2", product_id="2", product_name="Poster", product_quantity="1",
        unit_price_tax_incl="29.000000")
    add("order_invoices", 1, id_order="1", number="1", total_paid_tax_incl="61.800000")
    add("order_payments", 1, order_reference="XKBKNABJK", id_currency="1", amount="61.800000", payment_method="Chèque")
    add("order_payments", 2, order_reference="OHSATSERP", id_currency="1", amount="29.000000",
        payment_method="Bank wire")
    add("order_slip", 1, id_customer="1", id_order="1", amount="10.000000")
    images = {
        "products": {"1": {"1": ("image/png", PNG_1X1), "2": ("image/gif", GIF_1X1)}},
        "categories": {"3": ("image/png", PNG_1X1)},
    }
    return d, images
