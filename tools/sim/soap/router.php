<?php
// SOAP peer of the tests, run by PHP's built-in server:
//   php -S 127.0.0.1:PORT tools/sim/soap/router.php
//
//   GET  /calc?wsdl   the WSDL (SOAP 1.1 and 1.2 bindings), located at this server
//   POST /calc        PHP's SoapServer with the calculator below. Like the .NET
//                     family it answers 415 to a SOAP 1.1 envelope sent other than
//                     as text/xml with a SOAPAction header, and to a SOAP 1.2
//                     envelope sent other than as application/soap+xml.
//   ANY  /html-error  500 with an HTML error page, as a failing web server does
//   ANY  /fault500    500 with a fixed SOAP 1.1 fault, whatever was asked
//   ANY  /notsoap     200 with an XML document that is no envelope

const SOAP11_NS = 'http://schemas.xmlsoap.org/soap/envelope/';
const SOAP12_NS = 'http://www.w3.org/2003/05/soap-envelope';

class Calc {
    public static $seen = [];

    public function add($a, $b) { return $a + $b; }
    public function echoText($text) { return $text; }
    public function getPerson($id) {
        if ($id <= 0) throw new SoapFault('Client', 'No person with id ' . $id);
        return ['id' => $id, 'name' => 'Zoé Durand', 'email' => 'zoe' . $id . '@example.org'];
    }
    public function listItems($count) {
        $items = [];
        for ($i = 1; $i <= min($count, 100000); $i++) $items[] = 'item ' . $i;
        return ['item' => $items];
    }
    public function divide($a, $b) {
        if ($b == 0) throw new SoapFault('Client', 'Division by zero', null, 'dividend ' . $a);
        return $a / $b;
    }
    public function requestInfo() { return self::$seen; }
}

function answer($status, $type, $body) {
    http_response_code($status);
    header('Content-Type: ' . $type);
    echo $body;
    return true;
}

// The value of parameter $name in a Content-Type text.
function type_param($type, $name) {
    if (preg_match('/;\s*' . $name . '\s*=\s*("((?:[^"\\\\]|\\\\.)*)"|[^;\s]*)/i', $type, $m))
        return isset($m[2]) ? stripcslashes($m[2]) : $m[1];
    return null;
}

$path = parse_url($_SERVER['REQUEST_URI'], PHP_URL_PATH);
$method = $_SERVER['REQUEST_METHOD'];

if ($path === '/html-error') {
    return answer(500, 'text/html; charset=utf-8',
        "<!DOCTYPE html>\n<html><head><title>500 Internal Server Error</title></head>\n"
        . "<body><h1>Internal Server Error</h1><p>The server encountered an internal error.</p></body></html>\n");
}
if ($path === '/fault500') {
    return answer(500, 'text/xml; charset=utf-8',
        '<?xml version="1.0" encoding="UTF-8"?>' . "\n"
        . '<SOAP-ENV:Envelope xmlns:SOAP-ENV="' . SOAP11_NS . '"><SOAP-ENV:Body><SOAP-ENV:Fault>'
        . '<faultcode>SOAP-ENV:Server</faultcode><faultstring>Service en maintenance</faultstring>'
        . '<detail><until>08:00</until></detail></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>');
}
if ($path === '/notsoap') {
    return answer(200, 'text/xml; charset=utf-8', '<?xml version="1.0"?><result><value>1</value></result>');
}
if ($path !== '/calc') {
    return answer(404, 'text/plain', "not found\n");
}

$wsdl = __DIR__ . '/calc.wsdl';
if ($method === 'GET') {
    if (!isset($_GET['wsdl'])) return answer(405, 'text/plain', "POST a SOAP envelope, or GET ?wsdl\n");
    $location = 'http://' . $_SERVER['HTTP_HOST'] . '/calc';
    return answer(200, 'text/xml; charset=utf-8',
        str_replace('{LOCATION}', htmlspecialchars($location), file_get_contents($wsdl)));
}

$body = file_get_contents('php://input');
$type = $_SERVER['CONTENT_TYPE'] ?? '';
$media = strtolower(trim(explode(';', $type)[0]));
$is12 = strpos($body, SOAP12_NS) !== false;
if ($is12) {
    if ($media !== 'application/soap+xml') return answer(415, 'text/plain', "SOAP 1.2 goes as application/soap+xml\n");
    $action = type_param($type, 'action') ?? '';
} else {
    if ($media !== 'text/xml' || !isset($_SERVER['HTTP_SOAPACTION']))
        return answer(415, 'text/plain', "SOAP 1.1 goes as text/xml with a SOAPAction header\n");
    $action = trim($_SERVER['HTTP_SOAPACTION']);
    if (strlen($action) >= 2 && $action[0] === '"' && substr($action, -1) === '"')
        $action = stripcslashes(substr($action, 1, -1));
}
Calc::$seen = ['version' => $is12 ? '1.2' : '1.1', 'contentType' => $type, 'action' => $action];

$server = new SoapServer($wsdl, ['cache_wsdl' => WSDL_CACHE_NONE, 'soap_version' => $is12 ? SOAP_1_2 : SOAP_1_1,
                                 'encoding' => 'UTF-8']);
$server->setClass('Calc');
$server->handle($body);
return true;
