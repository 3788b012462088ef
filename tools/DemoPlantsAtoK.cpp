// Demo plants, Adaçayı to Keçiboynuzu. Doses are the usual ones of herbal reference books; every text
// stays cautious, because readers may act on it.
#include "DemoCatalogue.h"

namespace {
const DemoPlant somePlants[] = {
    {"Adaçayı", "Salvia officinalis L.", "Tıbbi adaçayı, Meryemiye, Çalba",
     "Çok yıllık, 30–70 cm boyunda, tabanı odunsu, yarı çalı görünümünde bir bitkidir. Yaprakları gri-yeşil, "
     "tüylü ve kırışık yüzeylidir; çiçekleri mor-mavi renklidir. Yapraklarında uçucu yağ (tujon, kafur, "
     "1,8-sineol), rozmarinik asit gibi fenolik asitler, flavonoitler ve acı maddeler bulunur.",
     "Geleneksel olarak ağız ve boğaz mukozasının iltihaplarında gargara olarak, hazımsızlık ve şişkinlikte "
     "ve aşırı terlemeyi azaltmak için kullanılır. Büzüştürücü ve antiseptik etkisi iyi bilinir.",
     "Çay: 1–2 g (bir tatlı kaşığı) kurutulmuş yaprak bir su bardağı kaynar suyla haşlanır, 10 dakika "
     "demlendikten sonra süzülür; günde 2–3 bardak içilebilir. Gargara: aynı çay ılıtılarak günde birkaç "
     "kez ağız çalkalanır.",
     "Boğaz ağrısı, ağız içi yaraları, diş eti iltihabı, hazımsızlık, aşırı terleme.",
     "Yapraklar çiçeklenmeden hemen önce ya da çiçeklenme başında, Mayıs–Haziran aylarında kuru havada "
     "toplanır ve gölgede kurutulur. Akdeniz kökenlidir; Türkiye'de bahçelerde yetiştirilir, yakın türü "
     "Anadolu adaçayı (Salvia fruticosa) Ege ve Akdeniz kıyılarında yaygındır.",
     "Tujon içerdiği için uzun süre ve yüksek dozda kullanılmamalı; hamilelikte ve emzirirken "
     "kaçınılmalıdır."},

    {"Ardıç", "Juniperus communis L.", "Adi ardıç, Bodur ardıç, Ardıç ağacı",
     "1–5 m boylanabilen, her dem yeşil, iğne yapraklı bir çalı ya da küçük ağaçtır. Batıcı iğne yaprakları "
     "üçlü halkalar halinde dizilir. Kozalak meyveleri önce yeşildir, ikinci ya da üçüncü yıl olgunlaşınca "
     "mavi-siyah renk alır; alfa-pinen ve terpinen-4-ol içeren uçucu yağ, şekerler ve flavonoitler içerir.",
     "Hazımsızlık ve şişkinlikte iştah açıcı ve gaz giderici olarak kullanılır; geleneksel olarak idrar "
     "miktarını artırmak için de kullanılmıştır.",
     "Çay: 1 çay kaşığı (yaklaşık 2 g) kozalak meyve kullanımdan hemen önce ezilir, bir su bardağı kaynar "
     "suda kapağı kapalı olarak 10 dakika demlenir; günde 2 bardağı geçmemek üzere en fazla 4 hafta içilir. "
     "Meyveleri et yemeklerinde baharat olarak da kullanılır.",
     "Hazımsızlık, şişkinlik, iştahsızlık.",
     "Olgun, mavi-siyah kozalak meyveler sonbaharda dallar silkelenerek toplanır ve gölgede kurutulur. "
     "Türkiye'nin dağlık bölgelerinde, çam ormanlarının açıklıklarında ve kayalık yamaçlarda yetişir.",
     "Böbrek hastaları ve hamileler kullanmamalıdır; uzun süreli ve yüksek dozda kullanımı böbrekleri tahriş "
     "edebilir."},

    {"Aynısefa", "Calendula officinalis L.", "Tıbbi nergis, Portakal nergisi, Bahçe nergisi",
     "Bir yıllık, 30–60 cm boyunda otsu bir bitkidir. Sarı ya da turuncu renkli, papatyaya benzeyen çiçek "
     "başları vardır. Çiçeklerinde triterpen saponinleri, karotenoitler, flavonoitler ve az miktarda uçucu "
     "yağ bulunur.",
     "Haricen küçük yaraların, sıyrıkların ve hafif cilt iltihaplarının iyileşmesini desteklemek için "
     "kullanılır. Gargara olarak ağız ve boğaz mukozasındaki hafif iltihaplarda yararlanılır.",
     "Kompres: 1–2 g kurutulmuş çiçek bir su bardağı kaynar suda 10 dakika bekletilip süzülür; ılıyınca "
     "temiz bir bezle yaraya uygulanır. Merhem: çiçekler zeytinyağında birkaç hafta bekletilerek yağ elde "
     "edilir, balmumuyla kıvamlandırılır.",
     "Küçük yaralar, sıyrıklar, hafif yanıklar, pişik, ağız içi iltihaplar.",
     "Çiçekler açtıkça, Haziran'dan Ekim'e kadar, kuru ve güneşli günlerde öğleye doğru toplanır ve gölgede "
     "hızla kurutulur. Anavatanı Akdeniz bölgesidir; süs ve tıbbi bitki olarak bahçelerde yaygınca "
     "yetiştirilir.",
     "Papatyagillere (Asteraceae) alerjisi olanlarda cilt tepkisi yapabilir."},

    {"Biberiye", "Rosmarinus officinalis L.", "Kuşdili, Akpüren, Hasalban",
     "Her dem yeşil, 1–2 m boylanabilen, güzel kokulu bir çalıdır. İğne biçimindeki yaprakların üstü koyu "
     "yeşil, altı beyazımsı tüylüdür; çiçekleri açık mavidir. Yapraklarında 1,8-sineol, kafur ve alfa-pinen "
     "içeren uçucu yağ ile rozmarinik asit ve karnosik asit bulunur.",
     "Hazımsızlıkta ve şişkinlikte iştah açıcı ve gaz giderici olarak kullanılır. Haricen, banyo ya da ovma "
     "yağı şeklinde, kas ve eklem ağrılarında ve dolaşımı desteklemek için uygulanır.",
     "Çay: 1 çay kaşığı (yaklaşık 2 g) kurutulmuş yaprak bir su bardağı kaynar suda 10–15 dakika demlenir; "
     "yemeklerden sonra günde 2–3 bardak içilebilir. Ovma yağı: uçucu yağ bir taşıyıcı yağla (örneğin "
     "zeytinyağı) en fazla %2–3 oranında seyreltilerek kullanılır.",
     "Hazımsızlık, şişkinlik, iştahsızlık, kas ve eklem ağrıları, dolaşım yetersizliği.",
     "Yapraklı dallar çiçeklenme döneminde ya da hemen sonrasında toplanır, gölgede kurutulup yapraklar "
     "ayrılır. Akdeniz bölgesinde, Türkiye'de özellikle güney ve batı kıyılarında kendiliğinden yetişir; "
     "bahçelerde süs bitkisi olarak da yaygındır.",
     "Uçucu yağ seyreltilmeden cilde sürülmemeli, ağızdan alınmamalıdır; hamilelikte yüksek dozdan "
     "kaçınılmalıdır."},

    {"Civanperçemi", "Achillea millefolium L.", "Binbir yaprak otu, Akbaşlı, Kandil çiçeği",
     "Çok yıllık, 20–80 cm boyunda otsu bir bitkidir. Yaprakları ince ince parçalı, tüy görünümündedir; "
     "beyaz "
     "ya da pembemsi küçük çiçek başları şemsiye biçiminde toplanır. Uçucu yağ (kamazulen dahil), "
     "seskiterpen laktonlar, flavonoitler ve tanenler içerir.",
     "Geleneksel olarak iştahsızlıkta, hazımsızlıkta ve hafif kramp tarzı mide-bağırsak şikâyetlerinde "
     "kullanılır. Haricen küçük yüzeysel yaraların bakımında ve hafif adet kramplarında oturma banyosu "
     "olarak "
     "yararlanılır.",
     "Çay: 1–2 çay kaşığı kurutulmuş çiçekli dal ucu bir su bardağı kaynar suda 10 dakika demlenir; "
     "yemeklerden önce günde 3 bardağa kadar içilebilir. Oturma banyosu: 100 g bitki birkaç litre suda "
     "demlenip süzülerek banyo suyuna katılır.",
     "İştahsızlık, hazımsızlık, şişkinlik, hafif adet sancısı, küçük yaralar.",
     "Çiçekli dal uçları Haziran–Eylül arasında, çiçekler tam açtığında toplanır. Çayır, mera, yol kenarı ve "
     "kuru yamaçlarda yaygındır; Türkiye'nin hemen her bölgesinde bulunur.",
     "Papatyagillere alerjisi olanlar ve hamileler kullanmamalıdır."},

    {"Çörekotu", "Nigella sativa L.", "Kara çörekotu, Çöreotu, Siyah kimyon",
     "Bir yıllık, 20–50 cm boyunda otsu bir bitkidir. İnce parçalı yaprakları ve açık mavi ya da beyaz "
     "çiçekleri vardır; meyvesi, içinde çok sayıda köşeli siyah tohum bulunan bir kapsüldür. Tohumlarında "
     "sabit yağ (başlıca linoleik asit), timokinon içeren uçucu yağ ve saponinler bulunur.",
     "Halk arasında hazımsızlık ve şişkinlikte, iştah açmak için ve kuvvet verici olarak kullanılır. "
     "Laboratuvar çalışmalarında timokinonun antioksidan ve iltihap giderici etkileri incelenmiştir; "
     "insanlarda bir hastalığı tedavi ettiğine dair yeterli kanıt yoktur.",
     "Tohumlar ekmek, peynir ve yemeklerde baharat olarak kullanılır; günde 1–2 g (yarım–bir çay kaşığı) "
     "tohum yeterlidir. Tohum yağı günde bir çay kaşığını geçmeyecek şekilde yemeklerle alınabilir.",
     "Hazımsızlık, şişkinlik, iştahsızlık.",
     "Tohumlar Temmuz–Ağustos aylarında kapsüller kurumaya başladığında hasat edilir ve harmanlanarak "
     "ayrılır. Türkiye'de başta Konya, Afyonkarahisar ve Burdur olmak üzere tarla bitkisi olarak "
     "yetiştirilir.",
     "Kan sulandırıcı ya da şeker ilacı kullananlar yoğun kullanımdan önce doktora danışmalıdır."},

    {"Ebegümeci", "Malva sylvestris L.", "Ebem gümeci, Gömeç, Kömeç",
     "İki ya da çok yıllık, yere yatık veya dik büyüyen, 30–100 cm boyunda otsu bir bitkidir. Yaprakları "
     "uzun "
     "saplı, yuvarlakça ve kenarları dişli-loplu; çiçekleri koyu damarlı, pembe-mor renklidir. Yaprak ve "
     "çiçeklerinde bol miktarda müsilaj, flavonoitler ve antosiyaninler bulunur.",
     "İçerdiği müsilaj ağız, boğaz ve mide mukozasını örten yatıştırıcı bir tabaka oluşturur. Bu nedenle "
     "kuru, "
     "tahriş edici öksürükte ve boğaz ağrısında geleneksel olarak kullanılır.",
     "Çay: 2 çay kaşığı kurutulmuş yaprak ya da çiçek bir su bardağı soğuk suda birkaç saat bekletilir veya "
     "kaynar suda 10 dakika demlenir; ılık olarak günde 2–3 bardak içilir. Taze yapraklarının Anadolu'da "
     "yemeği de yapılır.",
     "Kuru öksürük, boğaz ağrısı, ses kısıklığı, mide tahrişi.",
     "Yapraklar çiçeklenme döneminde, çiçekler Haziran–Eylül arasında açtıkça toplanıp gölgede kurutulur. "
     "Yol kenarlarında, bahçe ve tarla kenarlarında, Türkiye'nin her yerinde yaygındır.",
     "Müsilaj başka ilaçların emilimini geciktirebilir; ilaçlarla arasında en az bir saat bırakılmalıdır."},

    {"Ekinezya", "Echinacea purpurea (L.) Moench", "Mor kirpi çiçeği, Kirpi otu",
     "Kuzey Amerika kökenli, çok yıllık, 60–150 cm boyunda otsu bir bitkidir. Pembe-mor dilsi çiçekleri, "
     "ortadaki turuncu-kahverengi, dikenli bir tablanın çevresinde dizilir. Alkamitler, kafeik asit "
     "türevleri "
     "(örneğin şikorik asit) ve polisakkaritler içerir.",
     "Soğuk algınlığının başlangıcında belirtilerin süresini kısaltmaya yardımcı olmak amacıyla kısa süreli "
     "kullanılır. Çalışmaların sonuçları birbirini tutmaz; etkisi sınırlı olabilir.",
     "Genellikle standardize tablet, kapsül ya da damla halinde, ürünün prospektüsüne uyularak kullanılır. "
     "Kurutulmuş kökten ya da toprak üstü kısımlardan çay: 1 çay kaşığı bir su bardağı kaynar suda 10 dakika "
     "demlenir; en fazla 10 gün kullanılır.",
     "Soğuk algınlığı ve grip benzeri üst solunum yolu enfeksiyonlarının başlangıcı.",
     "Toprak üstü kısımlar çiçeklenme döneminde (Temmuz–Eylül), kökler sonbaharda en az üç yaşındaki "
     "bitkilerden toplanır. Türkiye'de doğal olarak yetişmez; bahçelerde ve tarlalarda yetiştirilir.",
     "Otoimmün hastalığı olanlar, bağışıklık baskılayıcı ilaç kullananlar ve papatyagil alerjisi olanlar "
     "kullanmamalıdır."},

    {"Hatmi", "Althaea officinalis L.", "Tıbbi hatmi, Hatmi kökü, Yabani hatmi",
     "Çok yıllık, 1–1,5 m boylanan, kadifemsi tüylü otsu bir bitkidir. Yaprakları gri-yeşil ve hafif loplu; "
     "çiçekleri açık pembe ya da beyazdır. Kök ve yapraklarında bol miktarda müsilaj, ayrıca nişasta, pektin "
     "ve flavonoitler bulunur.",
     "Müsilajı ağız ve boğaz mukozasını kaplayarak tahrişi yatıştırır; kuru öksürükte ve boğaz ağrısında "
     "kullanılır. Kökten soğuk suyla hazırlanan içecek hafif mide tahrişinde de geleneksel olarak önerilir.",
     "Kök, müsilajı bozulmasın diye soğuk suda hazırlanır: 1 çay kaşığı kıyılmış kök bir su bardağı soğuk "
     "suda 1–2 saat bekletilir, ara sıra karıştırılır ve süzülür; hafifçe ılıtılarak içilir. Yaprak ve "
     "çiçekten kaynar suyla çay da demlenebilir.",
     "Kuru öksürük, boğaz ağrısı, ses kısıklığı, hafif gastrit.",
     "Yapraklar çiçeklenmeden önce yaz başında, kökler sonbaharda iki yaşındaki bitkilerden toplanır. Nemli "
     "çayırlarda, dere ve bataklık kenarlarında yetişir; Türkiye'de Trakya, Marmara ve İç Anadolu'da "
     "bulunur.",
     "Başka ilaçlarla arasında en az bir saat bırakılmalıdır; şeker hastaları kan şekerini izlemelidir."},

    {"Ihlamur", "Tilia platyphyllos Scop.", "Büyük yapraklı ıhlamur, Yaz ıhlamuru, Ihlamur çiçeği",
     "25–30 m boylanabilen, geniş taçlı, yaprağını döken bir ağaçtır. Yaprakları kalp biçimli ve kenarları "
     "dişlidir; sarımsı beyaz, çok güzel kokulu çiçekleri dil biçiminde bir yan yaprağa (brakte) bağlı "
     "salkımlar halinde sarkar. Çiçeklerinde flavonoitler, müsilaj, tanen ve az miktarda uçucu yağ bulunur.",
     "Soğuk algınlığında terletici ve yatıştırıcı olarak, kuru öksürükte boğazı yumuşatmak için kullanılır. "
     "Hafif sakinleştirici etkisiyle gerginlikte ve uykuya dalmada güçlükte de tercih edilir.",
     "Çay: 1–2 çay kaşığı (yaklaşık 2 g) kurutulmuş çiçek bir su bardağı kaynar suya konur, kapağı kapalı "
     "olarak 5–10 dakika demlenip süzülür. Günde 2–4 bardak sıcak olarak içilir; terletmesi için içtikten "
     "sonra dinlenmek önerilir.",
     "Soğuk algınlığı, grip, kuru öksürük, gerginlik, uykusuzluk.",
     "Çiçekler yan yapraklarıyla birlikte, Haziran–Temmuz aylarında tam açtıklarında toplanır ve gölgede, "
     "havadar bir yerde kurutulur. Karadeniz ve Marmara bölgelerinin ormanlarında doğal olarak yetişir; "
     "şehirlerde gölge ağacı olarak da yaygındır.",
     "Günde 4 bardağı aşmayınız; bebeklere ve küçük çocuklara vermeden önce doktora danışınız."},

    {"Isırgan otu", "Urtica dioica L.", "Büyük ısırgan, Isırgı, Gezgen",
     "Çok yıllık, 30–150 cm boyunda otsu bir bitkidir. Yaprakları karşılıklı, kalp biçimli ve kaba dişlidir; "
     "bitkinin her yeri, dokununca yakıcı his veren tüylerle kaplıdır. Yaprakları flavonoitler, mineraller "
     "(kalsiyum, potasyum, silisyum) ve vitaminler bakımından zengindir; köklerinde lignanlar ve steroller "
     "bulunur.",
     "Yaprakları hafif idrar söktürücü olarak, idrar yolu şikâyetlerinde bol sıvı alımını desteklemek için "
     "ve "
     "eklem ağrılarında yardımcı olarak kullanılır. Kökü, iyi huylu prostat büyümesine bağlı hafif idrar "
     "şikâyetlerinde kullanılan ürünlerde yer alır.",
     "Çay: 1–2 yemek kaşığı (yaklaşık 3–4 g) kurutulmuş yaprak bir su bardağı kaynar suda 10 dakika "
     "demlenir; "
     "günde 3 bardağa kadar içilir ve gün boyu bol su alınır. Genç yapraklar haşlanınca yakıcılığını "
     "kaybeder; çorbası ve yemeği yapılır.",
     "İdrar yolu şikâyetleri (destekleyici olarak), eklem ağrıları, iyi huylu prostat büyümesine bağlı hafif "
     "idrar şikâyetleri.",
     "Yapraklar çiçeklenme öncesinde ve sırasında (Mayıs–Eylül), kökler ilkbahar ya da sonbaharda eldivenle "
     "toplanır. Nemli, azotça zengin topraklarda, orman kenarlarında, ahır ve ev yakınlarında Türkiye'nin "
     "her yerinde yetişir.",
     "Kalp ya da böbrek yetmezliğine bağlı ödemde kullanılmaz; idrarda kan, ateş veya ağrı varsa doktora "
     "başvurunuz."},

    {"İğde", "Elaeagnus angustifolia L.", "İğde ağacı, Yide",
     "5–7 m boylanabilen, dikenli dallı bir ağaççık ya da ağaçtır. Mızrak biçimli yapraklarının alt yüzü "
     "gümüşi pullarla kaplıdır; küçük sarı çiçekleri çok güzel kokar. Unlu, tatlımsı meyveleri şekerler, "
     "tanen, flavonoitler ve mineraller içerir.",
     "Anadolu halk hekimliğinde meyvesi, içerdiği tanenler sayesinde büzüştürücü özelliğiyle hafif "
     "ishallerde "
     "kullanılır. Meyve unu geleneksel olarak eklem ağrılarında da denenmiştir; bu kullanımı destekleyen "
     "klinik kanıt sınırlıdır.",
     "Olgun meyveler yenir ya da kurutulup dövülerek un haline getirilir; bu un yoğurda veya süte katılarak "
     "tüketilir. Hafif ishalde bir avuç kuru meyve iyice çiğnenerek yenebilir.",
     "Hafif ishal, hazımsızlık; halk arasında eklem ağrıları.",
     "Meyveler Eylül–Ekim aylarında sararıp olgunlaştığında toplanır ve gölgede kurutulur. Kuraklığa ve "
     "tuzlu toprağa dayanıklıdır; İç ve Doğu Anadolu'da yol kenarlarında ve bahçe sınırlarında yaygındır.",
     "Kabızlığı olanlar çok yememelidir; ishal iki günden uzun sürerse doktora başvurunuz."},

    {"İzmir kekiği", "Origanum onites L.", "Bilyalı kekik, Kekik otu",
     "Çok yıllık, 20–60 cm boyunda, tabanı odunsu, yoğun kokulu bir yarı çalıdır. Yaprakları küçük, yumurta "
     "biçimli ve tüylüdür; beyaz çiçekleri dal uçlarında yuvarlakça başçıklar oluşturur. Uçucu yağı çok "
     "zengindir; başlıca bileşeni karvakroldür, ayrıca timol ve p-simen içerir.",
     "Gaz giderici, iştah açıcı ve balgam söktürücü olarak kullanılır. Uçucu yağındaki karvakrolün mikrop "
     "öldürücü etkisi laboratuvar çalışmalarıyla gösterilmiştir.",
     "Çay: 1 çay kaşığı kurutulmuş yaprak bir su bardağı kaynar suda kapağı kapalı olarak 5–10 dakika "
     "demlenir; günde 2 bardak içilebilir. Kekik suyu ve kekik yağı olarak da satılır; uçucu yağ mutlaka "
     "seyreltilerek ve az miktarda kullanılmalıdır.",
     "Hazımsızlık, şişkinlik, balgamlı öksürük, soğuk algınlığı.",
     "Çiçekli dallar Haziran–Temmuz aylarında, çiçeklenme başında toplanıp gölgede kurutulur; yapraklar "
     "dallardan ovalanarak ayrılır. Ege ve Akdeniz bölgelerinin kayalık, taşlı yamaçlarında yetişir; İzmir, "
     "Muğla ve Denizli'de tarımı yapılır ve dünyaya satılır.",
     "Uçucu yağı seyreltilmeden içilmemeli ve cilde sürülmemelidir; hamilelikte yüksek dozdan kaçınınız."},

    {"Karahindiba", "Taraxacum officinale F.H.Wigg.", "Aslandişi, Radika, Yabani hindiba",
     "Çok yıllık, yere yapışık yaprak rozetli otsu bir bitkidir. Yaprakları derin dişli, çiçekleri parlak "
     "sarıdır; olgunlaşınca beyaz, tüylü tohum topları oluşur ve her yeri beyaz süt taşır. Köklerinde "
     "inülin, "
     "acı maddeler (seskiterpen laktonlar) ve triterpenler, yapraklarında bol potasyum bulunur.",
     "Acı maddeleri iştah açıcı ve safra akışını destekleyici etki gösterir; hazımsızlıkta ve şişkinlikte "
     "kullanılır. Yaprakları hafif idrar söktürücü olarak bilinir.",
     "Çay: 1 yemek kaşığı kıyılmış kök ve yaprak karışımı bir su bardağı suda 1–2 dakika kaynatılıp 10 "
     "dakika "
     "demlenir; yemeklerden önce günde 2–3 bardak içilir. Taze genç yaprakları salata olarak yenir.",
     "İştahsızlık, hazımsızlık, şişkinlik; idrar miktarını artırmak için destekleyici olarak.",
     "Yapraklar çiçeklenmeden önce ilkbaharda, kökler sonbaharda toplanır; kökler dilimlenerek kurutulur. "
     "Çayırlarda, bahçelerde, yol kenarlarında ve tarlalarda, Türkiye'nin her yerinde yaygındır.",
     "Safra yolu tıkanıklığı, safra kesesi taşı ya da bağırsak tıkanıklığı olanlar kullanmamalıdır."},

    {"Keçiboynuzu", "Ceratonia siliqua L.", "Harnup, Harup, Boynuz",
     "Her dem yeşil, 10 m'ye kadar boylanabilen bir ağaçtır. Yaprakları bileşik, yaprakçıkları parlak koyu "
     "yeşil ve derimsidir. Meyvesi 10–25 cm uzunluğunda, kahverengi, etli ve tatlı bir baklagil kabuğudur; "
     "meyve eti şekerler, lif, tanen ve mineraller içerir. Tohumlarından gıdalarda kıvam verici olarak "
     "kullanılan keçiboynuzu zamkı elde edilir.",
     "Meyve unu, tanen ve lif içeriği sayesinde hafif ishallerde geleneksel olarak kullanılır. Pekmezi "
     "enerji "
     "verici bir besin olarak tüketilir.",
     "Hafif ishalde 1–2 yemek kaşığı keçiboynuzu unu su, süt ya da yoğurda karıştırılarak yenir. Pekmezi: "
     "meyveler kırılıp suda bekletilir, süzülen su koyulaşıncaya kadar kaynatılır.",
     "Hafif ishal, iştahsızlık, halsizlik.",
     "Meyveler Ağustos–Eylül aylarında koyu kahverengiye dönüp kuruduğunda toplanır. Akdeniz ve Ege "
     "kıyılarında, zeytinlikler ve makiler arasında kendiliğinden yetişir ve yetiştirilir.",
     "Şeker oranı yüksektir; şeker hastaları pekmezi ve meyveyi ölçülü tüketmelidir."},
};
} // namespace

// The span points at the file's single static array rather than copying it, so every call sees the
// same fifteen elements in the same alphabetical order, and the const element type keeps callers
// from editing the catalogue through it. Nothing is allocated, and the view stays valid for the
// whole run because the array has static storage duration.
std::span<const DemoPlant> DemoCatalogue::plantsAtoK() {
    // The array binds to std::span's reference-to-array constructor, so the span's size is the
    // array's own element count and is fixed at compile time: a new entry in somePlants is
    // returned here with no other change, and an entry removed there simply disappears from the
    // result.
    return somePlants;
}
